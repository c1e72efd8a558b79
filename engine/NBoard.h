#pragma once

// The NBoard protocol (version 2), so that GUIs and match runners can keep the
// engine running for a whole game: one command a line on standard input, the
// answers on standard output.

#include <iosfwd>
#include <string>

#include "Engine.h"

class NBoardSession {
public:
    explicit NBoardSession(const Strength& strength);

    // Handles one command line; false after "quit".
    bool Handle(const std::string& line, std::ostream& out);

    // The position of the stored game: cells as in rules/Board.h (Black,
    // White, Empty) and the colour to move.
    const int* Cells() const { return cells; }
    int ToMove() const { return toMove; }

private:
    bool SetGame(const std::string& ggf, std::string& error);
    bool Play(const std::string& move, std::string& error);
    void Go(std::ostream& out);
    void Hint(std::ostream& out);
    int ChooseMoveHere() const;

    Strength strength;
    int cells[64];
    int toMove;
};

// Reads commands until "quit" or the end of input.
void RunNBoard(std::istream& in, std::ostream& out, const Strength& strength);

// "F5" and the like (column a-h, row 1-8 from the top, either case): the
// square 1..64, or 0 for anything else.
int SquareFromName(const std::string& name);
std::string SquareName(int square);
