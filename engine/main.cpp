#include <chrono>
#include <cstdio>
#include <string>

#include "Engine.h"

namespace {

// A little under half a second, so that start-up and file work stay inside
// the half second a move is meant to take.
constexpr std::chrono::milliseconds MoveBudget(450);

} // namespace

int main()
{
    int board[64];
    std::string error;
    if (!ReadPosition("tavlon.in", board, error)) {
        std::fprintf(stderr, "tavlon-engine: %s\n", error.c_str());
        return 1;
    }
    if (!WriteAnswer("tavlon.out", ChooseMove(board, MoveBudget), error)) {
        std::fprintf(stderr, "tavlon-engine: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
