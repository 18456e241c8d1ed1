#include "runtime/TopLevel.h"

int main() { return curves::RunProgram(); }
