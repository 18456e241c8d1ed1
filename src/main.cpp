/*
 * Exits with 0 if the command line was answered, else runs the driver.
 */
#include "run/CommandLine.h"
#include "run/RunDriver.h"
#include "run/TopLevel.h"

int main(int argc, char** argv) {
  if (curves::AnswerCommandLine(argc, argv)) return 0;
  return curves::RunUnderTopLevelHandler(curves::ProcessRunState(), curves::RunDriver);
}
