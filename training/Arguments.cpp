/*
 * Turns tavlon-train's words into a TrainingCommand. Every option except --measure-shapes takes
 * the next word as its value. The shape options edit the shape list in the order they are given. A
 * numeric option's name is checked before its value, and only then is the value stored. After the
 * loop, the command must keep at least one shape and have --out unless it only measures.
 */
#include "Arguments.h"

#include <algorithm>
#include <cstdlib>

#include "Shapes.h"

const char* const TrainingUsage
    = "usage: tavlon-train --out FILE [--seed N] [--games N] [--rounds N] [--play-depth N]\n"
      "                    [--label-depth N] [--exact-stages N] [--epochs N]\n"
      "                    [--shapes NAME,NAME...] [--with NAME] [--without NAME]\n"
      "       tavlon-train --measure-shapes [the same options but --out]\n";

namespace {

// Accepts only text that strtol reads whole into a value of at least 0, so "12x", "" and "-3" all
// fail.
bool Number(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0;
}

bool Shapes(const std::string& option, const std::string& value, std::vector<Shape>& shapes, std::string& error)
{
    // --shapes replaces the whole list, --with appends a known shape and --without removes one;
    // the option name is put in front of any error.
    const bool done = option == "--shapes" ? ShapesNamed(value, shapes, error)
        : option == "--with"               ? AddShape(value, shapes, error)
                                           : RemoveShape(value, shapes, error);
    if (!done)
        error = option + ": " + error;
    return done;
}

// Sets the option's value; false for an option that takes no number.
bool Numeric(const std::string& option, long value, TrainingOptions& options)
{
    // Values go into int fields capped at 1000000000, so "--games 5000000000" stores 1000000000,
    // while --seed keeps the full value.
    const int n = int(std::min(value, 1000000000L));
    if (option == "--seed")
        options.seed = std::uint64_t(value);
    else if (option == "--games")
        options.games = n;
    else if (option == "--rounds")
        options.rounds = std::max(1, n);
    else if (option == "--play-depth")
        options.playDepth = n;
    else if (option == "--label-depth")
        options.labelDepth = n;
    else if (option == "--exact-stages")
        options.exactStages = n;
    else if (option == "--epochs")
        options.epochs = n;
    else
        return false;
    return true;
}

} // namespace

bool ParseTrainingArguments(const std::vector<std::string>& arguments, TrainingCommand& command, std::string& error)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--measure-shapes") {
            command.measure = true;
            continue;
        }
        // A last option with no word after it is an error, even if its name is unknown.
        if (i + 1 == arguments.size()) {
            error = option + " needs a value";
            return false;
        }
        const std::string& value = arguments[++i];
        if (option == "--out") {
            command.out = value;
            continue;
        }
        if (option == "--shapes" || option == "--with" || option == "--without") {
            if (!Shapes(option, value, command.shapes, error))
                return false;
            continue;
        }
        long number = 0;
        TrainingOptions checked;
        // A trial run on a throwaway TrainingOptions tells whether the name is a numeric option,
        // so an unknown option is reported as unknown rather than as a bad number.
        if (!Numeric(option, 0, checked)) {
            error = "unknown option \"" + option + "\"";
            return false;
        }
        if (!Number(value, number)) {
            error = option + " takes a whole number, not \"" + value + "\"";
            return false;
        }
        // Cannot fail here, since the name was checked above.
        Numeric(option, number, command.options);
    }
    // The list starts as the standard shapes and ShapesNamed always adds at least one name or
    // fails, so this happens when --without has removed every shape.
    if (command.shapes.empty()) {
        error = "no shapes left to fit";
        return false;
    }
    if (command.out.empty() && !command.measure) {
        error = "--out FILE is needed";
        return false;
    }
    return true;
}
