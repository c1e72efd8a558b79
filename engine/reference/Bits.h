#pragma once

// The first sample engine's bitboards, frozen with its search.

// Bitboards for the search: bit i is cell i of the 64-cell board (square
// i + 1), so bit 0 is the top-left corner and bit 63 the bottom-right.

#include <bit>
#include <cstdint>

namespace reference {

using Bits = std::uint64_t;

constexpr Bits NotLeftColumn = 0xFEFEFEFEFEFEFEFEull;
constexpr Bits NotRightColumn = 0x7F7F7F7F7F7F7F7Full;

// Moves every disc one step in a direction, 0..7 as in rules/Board.h: right,
// down-right, down, down-left, left, up-left, up, up-right. Discs that would
// wrap onto the other edge are dropped.
inline Bits Step(Bits b, int direction)
{
    switch (direction) {
    case 0: return (b << 1) & NotLeftColumn;
    case 1: return (b << 9) & NotLeftColumn;
    case 2: return b << 8;
    case 3: return (b << 7) & NotRightColumn;
    case 4: return (b >> 1) & NotRightColumn;
    case 5: return (b >> 9) & NotRightColumn;
    case 6: return b >> 8;
    default: return (b >> 7) & NotLeftColumn;
    }
}

inline Bits LegalMoves(Bits own, Bits opponent)
{
    const Bits empty = ~(own | opponent);
    Bits moves = 0;
    for (int direction = 0; direction < 8; ++direction) {
        Bits run = Step(own, direction) & opponent;
        for (int i = 0; i < 5; ++i)
            run |= Step(run, direction) & opponent;
        moves |= Step(run, direction) & empty;
    }
    return moves;
}

// The opponent discs a move on cell flips; the move must be legal.
inline Bits Flips(Bits own, Bits opponent, int cell)
{
    Bits flips = 0;
    for (int direction = 0; direction < 8; ++direction) {
        Bits line = 0;
        Bits b = Step(Bits(1) << cell, direction);
        while (b & opponent) {
            line |= b;
            b = Step(b, direction);
        }
        if (b & own)
            flips |= line;
    }
    return flips;
}

inline int Count(Bits b)
{
    return std::popcount(b);
}

inline int PopCell(Bits& b)
{
    const int cell = std::countr_zero(b);
    b &= b - 1;
    return cell;
}

} // namespace reference
