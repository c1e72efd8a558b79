/*
 * Converts boards to exchange-file text and reads the answer file. ReadAnswer opens the file
 * without waiting, reads a bounded head and hands it to ParseAnswer, which returns either a number
 * or one of the Answer codes. ReportText formats a result as two CRLF lines.
 */
#include "Exchange.h"

#include <algorithm>
#include <climits>

#include "Files.h"

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads at most AnswerBound bytes and one more, to tell a long file from one
// that ends at the bound.
std::string ReadHead(std::FILE* file)
{
    std::string bytes(AnswerBound + 1, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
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
            // Empty cells become '.', value 1 becomes '1', and any other value becomes '0'. Each
            // row is 8 characters plus CRLF, so the text is 80 bytes.
            rows += cell == 0 ? '.' : cell == 1 ? '1' : '0';
        }
        rows += "\r\n";
    }
    return rows;
}

int ParseAnswer(std::string_view bytes)
{
    // Only the first AnswerBound bytes are parsed; cut records that the file went on past them.
    const bool cut = bytes.size() > AnswerBound;
    bytes = bytes.substr(0, AnswerBound);
    size_t at = 0;
    while (at < bytes.size() && IsWhiteSpace(bytes[at]))
        ++at;
    if (at == bytes.size())
        return cut ? AnswerNotNumber : AnswerEmpty;
    const bool negative = bytes[at] == '-';
    if (bytes[at] == '+' || bytes[at] == '-') {
        // A lone sign counts the same as no text at all.
        if (++at == bytes.size())
            return cut ? AnswerNotNumber : AnswerEmpty;
    }
    if (!IsDigit(bytes[at]))
        return AnswerNotNumber;
    // Saturates at the 32-bit limits, so a long numeral never wraps into the
    // range of squares.
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    long long value = 0;
    // With "99999999999" the value stops at 2147483647; with "-2147483648" the limit 2147483648
    // negates to INT_MIN.
    for (; at < bytes.size() && IsDigit(bytes[at]); ++at)
        value = std::min(limit, value * 10 + (bytes[at] - '0'));
    // Digits reaching the bound of a longer file may go on, so the number is rejected.
    if (at == bytes.size() && cut)
        return AnswerNotNumber;
    // Text after the digits is ignored: "12abc" gives 12.
    return int(negative ? -value : value);
}

int ReadAnswer(const char* path)
{
    std::FILE* file = OpenWithoutWaiting(path, "rb");
    if (!file)
        return AnswerUnreadable;
    const std::string head = ReadHead(file);
    // The error flag must be read before fclose releases the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? AnswerUnreadable : ParseAnswer(head);
}

std::string ReportText(int winner, bool faulted)
{
    // For example, ReportText(2, true) gives "2\r\n1\r\n".
    return std::to_string(winner) + "\r\n" + (faulted ? "1" : "0") + "\r\n";
}
