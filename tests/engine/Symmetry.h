#pragma once

// The board's eight symmetries, written apart from the engine's own so that
// the tests check its symmetric patterns against an independent copy.

#include <utility>

#include "engine/Bits.h"

// Bit 0 mirrors the columns, bit 1 the rows, bit 2 swaps rows and columns.
inline int MirrorCell(int cell, int symmetry)
{
    int row = cell / 8;
    int column = cell % 8;
    if (symmetry & 1)
        column = 7 - column;
    if (symmetry & 2)
        row = 7 - row;
    if (symmetry & 4)
        std::swap(row, column);
    return row * 8 + column;
}

inline Bits Mirror(Bits b, int symmetry)
{
    Bits out = 0;
    for (int cell = 0; cell < 64; ++cell)
        out |= (b >> cell & 1) << MirrorCell(cell, symmetry);
    return out;
}
