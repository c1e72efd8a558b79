#pragma once

// The first sample engine (hand-set square weights, alpha-beta, exact at 14
// empties), kept unchanged as the yardstick the current engine is measured
// against. Same board and answer conventions as Engine.h.

#include <chrono>

namespace reference {

int ChooseMove(const int* board, std::chrono::milliseconds budget);

} // namespace reference
