/*
 * Runs the engine as a program: parses the command-line options, prints the usage text on request,
 * loads the evaluation weights, then either serves the NBoard protocol on standard input and
 * output or reads one position from tavlon.in and writes the chosen move to tavlon.out. Each
 * failure is reported on stderr with exit status 1.
 */
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Engine.h"
#include "NBoard.h"

namespace {

int Fail(const std::string& error)
{
    std::fprintf(stderr, "tavlon-engine: %s\n", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Taken before parsing and loading, so ChooseMove gets the program's own start time rather
    // than the time the search begins.
    const auto started = std::chrono::steady_clock::now();
    EngineOptions options;
    std::string error;
    // A parse failure prints the error followed by the full usage text.
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "tavlon-engine: %s\n%s", error.c_str(), EngineUsage);
        return 1;
    }
    if (options.help) {
        std::fputs(EngineUsage, stdout);
        return 0;
    }
    if (!LoadEvaluation(options.weightsPath, error))
        return Fail(error);
    if (options.nboard) {
        RunNBoard(std::cin, std::cout, options.strength);
        return 0;
    }
    int board[64];
    if (!ReadPosition("tavlon.in", board, error))
        return Fail(error);
    if (!WriteAnswer("tavlon.out", ChooseMove(board, options.strength, started), error))
        return Fail(error);
    return 0;
}
