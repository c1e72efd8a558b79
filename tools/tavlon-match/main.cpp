// tavlon-match: engines against engines, with the referee's own verdicts.

#include <string>
#include <vector>

#include "runner/Run.h"

int main(int argc, char** argv)
{
    return RunMatch(std::vector<std::string>(argv + 1, argv + argc));
}
