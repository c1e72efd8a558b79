#pragma once

// Bitboards for the search: bit i is cell i of the 64-cell board (square
// i + 1), so bit 0 is the top-left corner and bit 63 the bottom-right.

#include <array>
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

// The cells from a cell to the board's border along each of the eight
// directions, nearest first: right, left, down, up, and the four diagonals.
struct Rays {
    Bits ray[64][8];
};

constexpr Rays MakeRays()
{
    constexpr int steps[8][2]
        = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 }, { 1, 1 }, { -1, -1 }, { 1, -1 }, { -1, 1 } };
    Rays rays {};
    for (int cell = 0; cell < 64; ++cell)
        for (int d = 0; d < 8; ++d)
            for (int r = cell / 8 + steps[d][0], c = cell % 8 + steps[d][1]; r >= 0 && r < 8 && c >= 0 && c < 8;
                 r += steps[d][0], c += steps[d][1])
                rays.ray[cell][d] |= Bits(1) << (r * 8 + c);
    return rays;
}

inline constexpr Rays AllRays = MakeRays();

// Along a ray of higher cells: the opponent discs before the nearest own disc,
// kept only when nothing else lies between.
inline Bits FlipsUp(Bits own, Bits opponent, Bits ray)
{
    const Bits ends = own & ray;
    const Bits between = ray & ((ends & (0 - ends)) - 1);
    return ends && (between & ~opponent) == 0 ? between : 0;
}

// The same along a ray of lower cells: the nearest own disc is the highest.
inline Bits FlipsDown(Bits own, Bits opponent, Bits ray)
{
    const Bits ends = own & ray;
    if (!ends)
        return 0;
    const Bits between = ray & ~((Bits(2) << (63 - std::countl_zero(ends))) - 1);
    return (between & ~opponent) == 0 ? between : 0;
}

// The opponent discs a move on cell flips (none when the move is illegal).
inline Bits Flips(Bits own, Bits opponent, int cell)
{
    const Bits* ray = AllRays.ray[cell];
    return FlipsUp(own, opponent, ray[0]) | FlipsDown(own, opponent, ray[1]) | FlipsUp(own, opponent, ray[2])
        | FlipsDown(own, opponent, ray[3]) | FlipsUp(own, opponent, ray[4]) | FlipsDown(own, opponent, ray[5])
        | FlipsUp(own, opponent, ray[6]) | FlipsDown(own, opponent, ray[7]);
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

// The 15 diagonals of step 7 (up-right), then the 15 of step 9 (down-right).
inline constexpr auto DiagonalMasks = [] {
    std::array<Bits, 30> masks {};
    for (int d = 0; d < 15; ++d)
        for (int r = 0; r < 8; ++r) {
            if (d - r >= 0 && d - r < 8)
                masks[d] |= Cell(r * 8 + (d - r));
            if (r + d - 7 >= 0 && r + d - 7 < 8)
                masks[15 + d] |= Cell(r * 8 + (r + d - 7));
        }
    return masks;
}();

// Lines with no empty cell, one mask for each of the four line directions:
// along them nothing can be flipped any more.
struct FullLines {
    Bits rows;
    Bits columns;
    Bits diagonals7;
    Bits diagonals9;
};

inline FullLines FindFullLines(Bits occupied)
{
    FullLines full {};
    Bits h = occupied & occupied >> 1;
    h &= h >> 2;
    h &= h >> 4;
    full.rows = (h & 0x0101010101010101ull) * 0xFF;
    Bits v = occupied & occupied >> 8;
    v &= v >> 16;
    v &= v >> 32;
    full.columns = (v & 0xFF) * 0x0101010101010101ull;
    for (int d = 0; d < 15; ++d) {
        if ((occupied & DiagonalMasks[d]) == DiagonalMasks[d])
            full.diagonals7 |= DiagonalMasks[d];
        if ((occupied & DiagonalMasks[15 + d]) == DiagonalMasks[15 + d])
            full.diagonals9 |= DiagonalMasks[15 + d];
    }
    return full;
}

// Discs that can never be flipped, found from the corners outwards: along
// each line direction a disc needs a full line, the border, or a stable
// neighbour of its colour. A part of them at best, never one too many.
inline Bits StableDiscs(Bits discs, Bits occupied)
{
    constexpr Bits Border = 0xFF818181818181FFull;
    const FullLines full = FindFullLines(occupied);
    const Bits rows = full.rows | 0x8181818181818181ull;
    const Bits columns = full.columns | 0xFF000000000000FFull;
    const Bits diagonals7 = full.diagonals7 | Border;
    const Bits diagonals9 = full.diagonals9 | Border;
    Bits stable = 0;
    for (;;) {
        const Bits next = discs & (rows | (stable << 1 & NotLeftColumn) | (stable >> 1 & NotRightColumn))
            & (columns | stable << 8 | stable >> 8)
            & (diagonals7 | (stable << 7 & NotRightColumn) | (stable >> 7 & NotLeftColumn))
            & (diagonals9 | (stable << 9 & NotLeftColumn) | (stable >> 9 & NotRightColumn));
        if (next == stable)
            return stable;
        stable = next;
    }
}
