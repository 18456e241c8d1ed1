#pragma once
// The fixed directory of the input and result files. It is fixed when the program is built:
// C:\NORV\ on Windows, NORV/ under the working directory elsewhere, or the directory given to
// the build as CURVES_DATA_DIR. Nothing at run time changes it.

#ifndef CURVES_DATA_DIR
#if defined(_WIN32)
#define CURVES_DATA_DIR "C:\\NORV\\"
#else
#define CURVES_DATA_DIR "NORV/"
#endif
#endif

namespace curves {

inline constexpr char SampleFilePath[] = CURVES_DATA_DIR "VeltoOutC.txt";
inline constexpr char ReferenceFilePath[] = CURVES_DATA_DIR "VeltoOutB.txt";
inline constexpr char StatisticsFilePath[] = CURVES_DATA_DIR "CSTAT.txt";
inline constexpr char CommaTablePath[] = CURVES_DATA_DIR "FD1.txt";
inline constexpr char BlankTablePath[] = CURVES_DATA_DIR "FD2.txt";
inline constexpr char GridIndexTablePath[] = CURVES_DATA_DIR "FD3.txt";

// The files a run reads. Creating a result file refuses to empty one of them, whatever name
// reaches it (a symbolic or a hard link).
inline constexpr const char* InputFilePaths[] = {SampleFilePath, ReferenceFilePath};

}  // namespace curves
