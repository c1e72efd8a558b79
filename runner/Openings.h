#pragma once

// Openings: move sequences played from the initial position before the
// engines take over.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Opening {
    std::vector<int> moves; // squares, Black first, as played on our board
};

// The moves written as "f5d6c3" in our own coordinates.
std::string OpeningText(const Opening& opening);

// Reads one line of moves ("f5d6c4", blanks and dashes allowed between
// moves). A list written for the usual start is mirrored column a <-> h when
// reflect is set. False, with the reason in error, when the line is not a
// legal sequence (a side that would have to pass counts as not legal).
bool ParseOpening(std::string_view line, bool reflect, Opening& opening, std::string& error);

// Every opening of a file, one a line; blank lines and lines starting with
// '#' are skipped. The error names the file and the line.
bool LoadOpenings(const std::string& path, bool reflect, std::vector<Opening>& openings, std::string& error);

// A random legal opening of plies moves, the same for the same seed and slot.
Opening RandomOpening(std::uint64_t seed, std::uint64_t slot, int plies);

// The board and the side to move after the opening, from the initial
// position.
void PlayOpening(const Opening& opening, int* board);
