#include "run/CommandLine.h"
#include "runtime/TopLevel.h"

int main(int argc, char** argv) {
  if (curves::AnswerCommandLine(argc, argv)) return 0;
  return curves::RunProgram();
}
