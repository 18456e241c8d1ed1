#pragma once
// The four result files, in their order: statistics, comma-separated differences,
// blank-separated differences, grid-index table.

namespace curves {

void WriteStatisticsFile();
void WriteDifferenceTables();  // comma-separated, then blank-separated
void WriteGridIndexTable();    // also fills InRangeCount and GridIndex

}  // namespace curves
