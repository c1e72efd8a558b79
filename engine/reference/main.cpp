#include <chrono>
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/reference/Reference.h"

// The first sample engine as a program: the same exchange files and the same
// half-second budget it always had.
int main()
{
    int board[64];
    std::string error;
    if (!ReadPosition("tavlon.in", board, error)) {
        std::fprintf(stderr, "tavlon-engine-reference: %s\n", error.c_str());
        return 1;
    }
    if (!WriteAnswer("tavlon.out", reference::ChooseMove(board, std::chrono::milliseconds(450)), error)) {
        std::fprintf(stderr, "tavlon-engine-reference: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
