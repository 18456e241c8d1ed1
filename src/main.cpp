#include "run/RunDriver.h"
#include "run/TopLevel.h"

int main() { return curves::RunUnderTopLevelHandler(curves::ProcessRunState(), curves::RunDriver); }
