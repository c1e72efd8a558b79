#include "Exchange.h"

#include <algorithm>
#include <climits>

#include "Files.h"

namespace {

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Reads digits after the sign, saturating at the 32-bit limits so that a long
// numeral never wraps into the range of squares.
int ReadDigits(std::FILE* file, int first, bool negative)
{
    long long value = 0;
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    for (int c = first; IsDigit(c); c = std::getc(file))
        value = std::min(limit, value * 10 + (c - '0'));
    return int(negative ? -value : value);
}

int ParseAnswer(std::FILE* file)
{
    int c = std::getc(file);
    while (IsBlank(c))
        c = std::getc(file);
    if (c == EOF)
        return AnswerEmpty;
    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        c = std::getc(file);
        if (c == EOF)
            return AnswerEmpty;
    }
    if (!IsDigit(c))
        return AnswerNotNumber;
    return ReadDigits(file, c, negative);
}

} // namespace

void WriteBoardRows(const int* board, std::FILE* stream)
{
    const std::string rows = BoardRows(board);
    std::fwrite(rows.data(), 1, rows.size(), stream);
}

std::string BoardRows(const int* board)
{
    std::string rows;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int cell = board[row * 8 + column];
            rows += cell == 0 ? '.' : cell == 1 ? '1' : '0';
        }
        rows += "\r\n";
    }
    return rows;
}

int ReadAnswer(const char* path)
{
    std::FILE* file = OpenWithoutWaiting(path, "rb");
    if (!file)
        return AnswerMissing;
    int answer = ParseAnswer(file);
    if (std::ferror(file))
        answer = AnswerMissing;
    std::fclose(file);
    return answer;
}

std::string ReportText(int winner, bool faulted)
{
    return std::to_string(winner) + "\r\n" + (faulted ? "1" : "0") + "\r\n";
}
