#pragma once
// The two questions the program answers instead of running: its version and its usage. The
// run itself takes no arguments; any other command line runs it unchanged.

namespace curves {

// True when the command line is exactly "--version", "--help" or "/?": the answer has been printed
// on standard output and the program ends with status 0, touching no file. False otherwise,
// with nothing printed.
bool AnswerCommandLine(int argc, char** argv);

}  // namespace curves
