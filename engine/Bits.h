#pragma once

// Bitboards for the search: bit i is cell i of the 64-cell board (square
// i + 1), so bit 0 is the top-left corner and bit 63 the bottom-right.

#include <bit>
#include <cstdint>

using Bits = std::uint64_t;

constexpr Bits NotLeftColumn = 0xFEFEFEFEFEFEFEFEull;
constexpr Bits NotRightColumn = 0x7F7F7F7F7F7F7F7Full;
// Discs off the left and right columns: a run along a row or a diagonal can
// only pass through these, so shifted runs never wrap onto the next row.
constexpr Bits InnerColumns = 0x7E7E7E7E7E7E7E7Eull;

constexpr Bits Cell(int cell)
{
    return Bits(1) << cell;
}

// The empty cells at the far end of runs of opponent discs that start next to
// an own disc, along one line direction (shift by s, both ways).
template <int S> inline Bits MovesAlong(Bits own, Bits runMask)
{
    Bits up = runMask & (own << S);
    Bits down = runMask & (own >> S);
    for (int i = 0; i < 5; ++i) {
        up |= runMask & (up << S);
        down |= runMask & (down >> S);
    }
    return (up << S) | (down >> S);
}

inline Bits LegalMoves(Bits own, Bits opponent)
{
    const Bits inner = opponent & InnerColumns;
    const Bits moves = MovesAlong<1>(own, inner) | MovesAlong<7>(own, inner) | MovesAlong<9>(own, inner)
        | MovesAlong<8>(own, opponent);
    return moves & ~(own | opponent);
}

// The run of opponent discs from the move along one direction, kept only when
// an own disc closes it.
template <int S> inline Bits FlipsAlong(Bits own, Bits runMask, Bits move)
{
    Bits up = runMask & (move << S);
    Bits down = runMask & (move >> S);
    for (int i = 0; i < 5; ++i) {
        up |= runMask & (up << S);
        down |= runMask & (down >> S);
    }
    Bits flips = 0;
    if ((up << S) & own)
        flips |= up;
    if ((down >> S) & own)
        flips |= down;
    return flips;
}

// The opponent discs a move on cell flips (none when the move is illegal).
inline Bits Flips(Bits own, Bits opponent, int cell)
{
    const Bits move = Cell(cell);
    const Bits inner = opponent & InnerColumns;
    return FlipsAlong<1>(own, inner, move) | FlipsAlong<7>(own, inner, move) | FlipsAlong<9>(own, inner, move)
        | FlipsAlong<8>(own, opponent, move);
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
