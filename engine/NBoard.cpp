/*
 * Runs the engine under the NBoard protocol. RunNBoard feeds each input line to Handle, which
 * dispatches on the line's first word and answers on out. The session holds one position: cells
 * coloured Black, White or Empty, plus the colour to move. "set game" rebuilds that position from
 * a GGF record, "move" plays one move, and "go" and "hint" ask ChooseMove for the side to move.
 * Bad input is reported on standard error, not on the protocol stream, and leaves the position as
 * it was.
 */
#include "NBoard.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "Search.h"
#include "rules/Board.h"

namespace {

// Returns a copy in upper case; each char goes through unsigned char because std::toupper is
// undefined for negative values other than EOF.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsPass(const std::string& move)
{
    // Either spelling in any case counts, so "pa", "Pass" and "PASS" are all passes.
    const std::string upper = Upper(move);
    return upper == "PA" || upper == "PASS";
}

// The value of the first TAG[...] in text at or after from, with the position
// after it in from; false when there is none.
bool NextTag(const std::string& text, size_t& from, std::string& tag, std::string& value)
{
    const size_t open = text.find('[', from);
    if (open == std::string::npos)
        return false;
    const size_t close = text.find(']', open);
    if (close == std::string::npos)
        return false;
    // The tag name is the run of letters right before '[': in "]W[f5]" the walk stops at ']' and
    // gives "W". The value ends at the first ']', so it can never contain one.
    size_t start = open;
    while (start > 0 && std::isalpha(static_cast<unsigned char>(text[start - 1])))
        --start;
    tag = text.substr(start, open - start);
    value = text.substr(open + 1, close - open - 1);
    from = close + 1;
    return true;
}

// "8 " then the 64 cells row by row ("-" empty, "*" Black, "O" White, blanks
// allowed between rows) and the colour to move.
bool ReadBoard(const std::string& value, int* cells, int& toMove, std::string& error)
{
    // Spaces vanish, so "8 " and the blanks between rows leave the 66 characters checked next: the
    // 8, the 64 cells and the colour.
    std::string packed;
    for (char c : value)
        if (!std::isspace(static_cast<unsigned char>(c)))
            packed += c;
    if (packed.size() != 66 || packed[0] != '8') {
        error = "BO[" + value + "] is not an 8x8 board with the colour to move";
        return false;
    }
    for (int cell = 0; cell < 64; ++cell) {
        const char c = packed[1 + cell];
        if (c == '-' || c == '.')
            cells[cell] = Empty;
        else if (c == '*' || c == 'x' || c == 'X' || c == '#')
            cells[cell] = Black;
        else if (c == 'O' || c == 'o')
            cells[cell] = White;
        else {
            error = std::string("BO[...] holds an unknown cell '") + c + "'";
            return false;
        }
    }
    const char side = packed[65];
    toMove = side == '*' ? Black : side == 'O' || side == 'o' ? White : 0;
    if (!toMove) {
        error = std::string("BO[...] names an unknown colour to move '") + side + "'";
        return false;
    }
    return true;
}

} // namespace

int SquareFromName(const std::string& name)
{
    // Example: "f5" gives column 5 and row 4, so square 4 * 8 + 5 + 1 = 38; 0 is kept free to mean
    // not a square.
    if (name.size() != 2)
        return 0;
    const int column = std::tolower(static_cast<unsigned char>(name[0])) - 'a';
    const int row = name[1] - '1';
    if (column < 0 || column > 7 || row < 0 || row > 7)
        return 0;
    return row * 8 + column + 1;
}

std::string SquareName(int square)
{
    // The inverse of SquareFromName, always in upper case: 38 is cell 37, column 37 % 8 = 5 ('F'),
    // row 37 / 8 = 4 ('5').
    const int cell = square - 1;
    return { char('A' + cell % 8), char('1' + cell / 8) };
}

NBoardSession::NBoardSession(const Strength& strength)
    : strength(strength)
    , toMove(Black)
{
    // The game's usual start until a game is set.
    for (int& cell : cells)
        cell = Empty;
    // Cells 27 and 36 are D4 and E5; cells 28 and 35 are E4 and D5.
    cells[27] = cells[36] = White;
    cells[28] = cells[35] = Black;
}

bool NBoardSession::Play(const std::string& text, std::string& error)
{
    // Anything from a '/' on is dropped, so "F5/1.00" plays F5.
    const std::string move = text.substr(0, text.find('/'));
    if (IsPass(move)) {
        // A pass is accepted only when the side to move has no legal move; the turn then goes to
        // the other colour.
        if (!HasNoMove(cells, toMove)) {
            error = "pass while " + std::string(toMove == Black ? "Black" : "White") + " has a move";
            return false;
        }
        toMove = 3 - toMove;
        return true;
    }
    const int square = SquareFromName(move);
    // An unreadable name gives square 0 and is rejected before IsLegalMove sees it.
    if (!square || !IsLegalMove(cells, square, toMove)) {
        error = "illegal move \"" + move + "\"";
        return false;
    }
    ApplyMove(cells, square, toMove);
    toMove = 3 - toMove;
    return true;
}

bool NBoardSession::SetGame(const std::string& ggf, std::string& error)
{
    // The record is read into local state first, so a missing or bad board leaves the session's
    // position untouched. With several BO tags, the last one wins.
    int board[64];
    int side = 0;
    size_t from = 0;
    std::string tag;
    std::string value;
    bool haveBoard = false;
    std::vector<std::string> moves;
    while (NextTag(ggf, from, tag, value)) {
        if (tag == "BO") {
            if (!ReadBoard(value, board, side, error))
                return false;
            haveBoard = true;
        } else if (tag == "B" || tag == "W") {
            moves.push_back(value);
        }
    }
    if (!haveBoard) {
        error = "the game has no BO[...] board";
        return false;
    }
    const int savedToMove = toMove;
    int saved[64];
    std::copy(cells, cells + 64, saved);
    std::copy(board, board + 64, cells);
    toMove = side;
    // Each B or W value is played for whichever colour is to move at that point; the tag's colour
    // is not checked. Any illegal move restores the saved cells and colour.
    for (const std::string& move : moves) {
        if (!Play(move, error)) {
            std::copy(saved, saved + 64, cells);
            toMove = savedToMove;
            return false;
        }
    }
    return true;
}

// The engine's move for the side to move, which it sees as "own".
int NBoardSession::ChooseMoveHere() const
{
    // Recodes the board from colours to ChooseMove's view: 1 for the side to move, 2 for the other
    // side, 0 for empty.
    int own[64];
    for (int cell = 0; cell < 64; ++cell)
        own[cell] = cells[cell] == Empty ? 0 : cells[cell] == toMove ? 1 : 2;
    return ChooseMove(own, strength);
}

void NBoardSession::Go(std::ostream& out)
{
    if (HasNoMove(cells, toMove)) {
        out << "=== PA" << std::endl;
        return;
    }
    out << "=== " << SquareName(ChooseMoveHere()) << std::endl;
}

void NBoardSession::Hint(std::ostream& out)
{
    if (HasNoMove(cells, toMove)) {
        out << "search PA 0.00 0 0" << std::endl;
        return;
    }
    out << "search " << SquareName(ChooseMoveHere()) << " 0.00 0 1" << std::endl;
}

bool NBoardSession::Handle(const std::string& line, std::ostream& out)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string error;
    if (command == "nboard") {
        out << "set myname Tavlon" << std::endl;
    } else if (command == "set") {
        std::string what;
        words >> what;
        if (what == "depth") {
            int depth = 0;
            // A depth that is missing, unreadable or below 1 leaves maxDepth as it was.
            if (words >> depth && depth > 0)
                strength.maxDepth = depth;
        } else if (what == "game") {
            std::string ggf;
            // The rest of the line, spaces included, is the GGF record.
            std::getline(words, ggf);
            if (!SetGame(ggf, error))
                std::cerr << "tavlon-engine: set game: " << error << std::endl;
        }
        // "set contempt": draws are scored as draws.
    } else if (command == "move") {
        std::string move;
        words >> move;
        if (!Play(move, error))
            std::cerr << "tavlon-engine: move: " << error << std::endl;
    } else if (command == "ping") {
        std::string n;
        words >> n;
        out << "pong " << n << std::endl;
    } else if (command == "go") {
        Go(out);
    } else if (command == "hint") {
        Hint(out);
    } else if (command == "learn") {
        out << "learned" << std::endl;
    } else if (command == "quit") {
        // Only "quit" ends the loop; unknown commands are ignored and still return true.
        return false;
    }
    return true;
}

void RunNBoard(std::istream& in, std::ostream& out, const Strength& strength)
{
    NBoardSession session(strength);
    std::string line;
    while (std::getline(in, line)) {
        // Lines ending in CR LF lose the CR, so each command and its last word compare as typed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!session.Handle(line, out))
            break;
    }
}
