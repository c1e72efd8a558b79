#pragma once

// Squares as the game's records and opening lists write them: a column letter
// a-h from the left, then a row 1-8 from the top, so a1 is square 1 and h8 is
// square 64.

#include <string>
#include <string_view>

// "f5" for square 38.
std::string SquareName(int square);
// The square named by two characters, in either case; 0 when they name none.
int ParseSquareName(std::string_view text);
// The square seen in a mirror between columns d and e (a1 <-> h1).
int ReflectSquare(int square);
