#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Engine.h"
#include "engine/reference/Reference.h"

// The first sample engine as a program: the same exchange files and the same
// half-second budget it always had. "--time SECONDS" changes the budget, so
// that both engines can be matched at any equal time per move.
int main(int argc, char** argv)
{
    std::chrono::milliseconds budget(450);
    if (argc == 3 && std::strcmp(argv[1], "--time") == 0) {
        char* end = nullptr;
        const double seconds = std::strtod(argv[2], &end);
        if (*end != '\0' || !(seconds > 0 && seconds <= 3600)) {
            std::fprintf(stderr, "tavlon-engine-reference: --time takes a number of seconds above 0\n");
            return 1;
        }
        budget = std::chrono::milliseconds(std::max(1L, std::lround(seconds * 1000)));
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: tavlon-engine-reference [--time SECONDS]\n");
        return 1;
    }
    int board[64];
    std::string error;
    if (!ReadPosition("tavlon.in", board, error)) {
        std::fprintf(stderr, "tavlon-engine-reference: %s\n", error.c_str());
        return 1;
    }
    if (!WriteAnswer("tavlon.out", reference::ChooseMove(board, budget), error)) {
        std::fprintf(stderr, "tavlon-engine-reference: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
