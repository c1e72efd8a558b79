/*
 * Turns the command-line arguments into EngineOptions, stopping at the first bad one with a
 * message in error. Level and time are combined only after every argument is read, so their order
 * does not matter: the level picks a Strength, and a given time then replaces that Strength's
 * budget.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Engine.h"

const char* const EngineUsage = "usage: tavlon-engine [--level N] [--time SECONDS] [--nboard] [--weights FILE]\n"
                                "  --level N        1 (weakest, fastest) to 10 (default)\n"
                                "  --time SECONDS   time per move (default 0.45, or the level's)\n"
                                "  --nboard         speak the NBoard protocol on standard input and output\n"
                                "                   instead of answering tavlon.in in tavlon.out\n"
                                "  --weights FILE   evaluate with this weights file instead of the built-in one\n";

namespace {

bool ParseNumber(const std::string& text, double& value)
{
    // Checked first because strtod on an empty string consumes nothing and leaves end on the
    // terminator, so it would pass as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "1x" fails on end, and "1e999" fails on errno or
    // isfinite.
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

} // namespace

bool ParseOptions(const std::vector<std::string>& arguments, EngineOptions& options, std::string& error)
{
    int level = MaxLevel;
    // -1 marks that no --time was given.
    double seconds = -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const bool takesValue = option == "--level" || option == "--time" || option == "--weights";
        // A value option given as the last argument has nothing to take.
        if (takesValue && i + 1 == arguments.size()) {
            error = option + " needs a value";
            return false;
        }
        double value = 0;
        if (option == "--level") {
            // "3.0" passes as level 3; "2.5" fails the floor test.
            if (!ParseNumber(arguments[++i], value) || value != std::floor(value) || value < MinLevel
                || value > MaxLevel) {
                error = "--level takes a whole number from 1 to 10, not \"" + arguments[i] + "\"";
                return false;
            }
            level = int(value);
        } else if (option == "--time") {
            if (!ParseNumber(arguments[++i], value) || value <= 0 || value > 3600) {
                error = "--time takes a number of seconds above 0 and at most 3600, not \"" + arguments[i] + "\"";
                return false;
            }
            seconds = value;
        } else if (option == "--weights") {
            options.weightsPath = arguments[++i];
        } else if (option == "--nboard") {
            options.nboard = true;
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else {
            error = "unknown option \"" + option + "\"";
            return false;
        }
    }
    options.strength = LevelStrength(level);
    // Seconds become whole milliseconds, at least 1: 0.45 gives 450, and 0.0004 rounds to 0 and
    // becomes 1.
    if (seconds > 0)
        options.strength.budget = std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
    return true;
}
