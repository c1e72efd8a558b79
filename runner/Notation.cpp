/*
 * Converts between square numbers 1 to 64 and two-character names, eight squares a row from a1 as
 * 1, and mirrors a square left to right within its row.
 */
#include "Notation.h"

std::string SquareName(int square)
{
    const int row = (square - 1) / 8;
    const int column = (square - 1) % 8;
    return { char('a' + column), char('1' + row) };
}

int ParseSquareName(std::string_view text)
{
    if (text.size() != 2)
        return 0;
    const char letter = char(text[0] | 0x20);
    const char digit = text[1];
    if (letter < 'a' || letter > 'h' || digit < '1' || digit > '8')
        return 0;
    return (digit - '1') * 8 + (letter - 'a') + 1;
}

int ReflectSquare(int square)
{
    const int row = (square - 1) / 8;
    const int column = (square - 1) % 8;
    return row * 8 + (7 - column) + 1;
}
