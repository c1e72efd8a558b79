/*
 * Builds openings as lists of squares, either parsed from text or drawn at random. Each move is
 * checked with IsLegalMove and played with MakeMove on a local board that starts from
 * SetInitialPosition. Colour alternates strictly by ply, so an opening can hold no pass, and both
 * ParseOpening and RandomOpening reject sequences that would need one. LoadOpenings runs
 * ParseOpening on each line of a file, and PlayOpening replays stored moves on a caller's board
 * with the same alternation.
 */
#include "Openings.h"

#include <fstream>
#include <random>

#include "Notation.h"
#include "rules/Board.h"

namespace {

int Colour(size_t ply)
{
    // Even plies are Black's and odd plies White's: ply 0 is Black and ply 1 is White.
    return ply % 2 == 0 ? Black : White;
}

std::vector<int> LegalSquares(const int* board, int colour)
{
    std::vector<int> squares;
    for (int square = 1; square <= 64; ++square)
        if (IsLegalMove(board, square, colour))
            squares.push_back(square);
    return squares;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '-' || c == ',';
}

} // namespace

std::string OpeningText(const Opening& opening)
{
    std::string text;
    for (const int square : opening.moves)
        text += SquareName(square);
    return text;
}

bool ParseOpening(std::string_view line, bool reflect, Opening& opening, std::string& error)
{
    int board[64];
    SetInitialPosition(board);
    opening.moves.clear();
    for (size_t at = 0; at < line.size();) {
        // Separators may repeat or be absent, so "f5d6" and "f5 - d6" read alike.
        if (IsSeparator(line[at])) {
            ++at;
            continue;
        }
        // substr stops at the end of the line, so a lone trailing character gives a one-character
        // name, which ParseSquareName rejects.
        const std::string_view name = line.substr(at, 2);
        int square = ParseSquareName(name);
        if (square == 0) {
            error = "\"" + std::string(name) + "\" is not a square";
            return false;
        }
        // The mirror is applied before the legality check, so legality is judged in our
        // coordinates, while error messages quote the move as written.
        if (reflect)
            square = ReflectSquare(square);
        const int colour = Colour(opening.moves.size());
        if (!IsLegalMove(board, square, colour)) {
            error = "move " + std::to_string(opening.moves.size() + 1) + " (" + std::string(name) + ") is not legal";
            return false;
        }
        MakeMove(board, square, colour);
        opening.moves.push_back(square);
        at += 2;
    }
    return true;
}

bool LoadOpenings(const std::string& path, bool reflect, std::vector<Opening>& openings, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the openings file \"" + path + "\"";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // '#' marks a comment only as the first non-blank character of a line.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Opening opening;
        std::string reason;
        if (!ParseOpening(line, reflect, opening, reason)) {
            error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        openings.push_back(opening);
    }
    // Files holding only comments or blank lines are refused. Openings are appended to the vector,
    // which is not cleared first.
    if (openings.empty()) {
        error = "the openings file \"" + path + "\" holds no opening";
        return false;
    }
    return true;
}

Opening RandomOpening(std::uint64_t seed, std::uint64_t slot, int plies)
{
    // Seed and slot are each split into low and high 32-bit halves, so all 128 bits feed the
    // generator, and equal seed and slot give equal draws.
    std::seed_seq sequence { std::uint32_t(seed), std::uint32_t(seed >> 32), std::uint32_t(slot),
        std::uint32_t(slot >> 32) };
    std::mt19937_64 random(sequence);
    // Draws whole sequences until one reaches the requested length; with plies 0 the first, empty
    // sequence is returned.
    for (;;) {
        int board[64];
        SetInitialPosition(board);
        Opening opening;
        while (int(opening.moves.size()) < plies) {
            const int colour = Colour(opening.moves.size());
            const std::vector<int> squares = LegalSquares(board, colour);
            if (squares.empty())
                break;
            // Picks uniformly by modulo among the legal squares, listed in ascending order by
            // LegalSquares.
            const int square = squares[random() % squares.size()];
            MakeMove(board, square, colour);
            opening.moves.push_back(square);
        }
        // A sequence that runs into a pass is drawn again.
        if (int(opening.moves.size()) == plies)
            return opening;
    }
}

void PlayOpening(const Opening& opening, int* board)
{
    // The board is reset first, so its previous contents do not matter; the moves are not checked
    // again here.
    SetInitialPosition(board);
    for (size_t ply = 0; ply < opening.moves.size(); ++ply)
        MakeMove(board, opening.moves[ply], Colour(ply));
}
