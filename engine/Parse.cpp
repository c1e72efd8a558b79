/*
 * Reads the position file and writes the answer file. ReadPosition reads at most one buffer and
 * hands it to ParseBoard. ParseBoard takes exactly eight lines of eight cells and allows only
 * whitespace after them. WriteAnswer writes the move's number followed by CR LF. Each failure
 * fills error and returns false.
 */
#include "Engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int CellValue(char c)
{
    // '1' and '0' become the codes 1 and 2; any other character gives -1, which ParseRow reports
    // as an error.
    switch (c) {
    case '.': return 0;
    case '1': return 1;
    case '0': return 2;
    default: return -1;
    }
}

// Takes one line off the front of text, without its CR LF or LF ending.
std::string_view NextLine(std::string_view& text)
{
    // With no newline left, the whole rest is the line and text becomes empty; "a\r\nb" gives "a"
    // and leaves "b".
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool ParseRow(std::string_view line, int row, int* board, std::string& error)
{
    if (line.size() != 8) {
        error = "row " + std::to_string(row + 1) + " has " + std::to_string(line.size()) + " cells, not 8";
        return false;
    }
    for (int column = 0; column < 8; ++column) {
        const int value = CellValue(line[column]);
        if (value < 0) {
            error = "row " + std::to_string(row + 1) + " holds an unknown cell '" + line[column] + "'";
            return false;
        }
        board[row * 8 + column] = value;
    }
    return true;
}

} // namespace

bool ParseBoard(std::string_view text, int* board, std::string& error)
{
    for (int row = 0; row < 8; ++row) {
        // Running out of text before row 8 reports how many rows were found.
        if (text.empty()) {
            error = "the position has " + std::to_string(row) + " rows, not 8";
            return false;
        }
        if (!ParseRow(NextLine(text), row, board, error))
            return false;
    }
    if (!IsBlank(text)) {
        error = "the position has text after its 8 rows";
        return false;
    }
    return true;
}

bool ReadPosition(const char* path, int* board, std::string& error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = std::string("cannot open \"") + path + "\": " + std::strerror(errno);
        return false;
    }
    // A real position is about 80 bytes; reading a little more is enough to
    // notice text after it without slurping a huge file.
    char buffer[4096];
    const size_t size = std::fread(buffer, 1, sizeof buffer, file);
    // The error flag is read before fclose, since the stream cannot be queried after it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = std::string("cannot read \"") + path + "\"";
        return false;
    }
    return ParseBoard(std::string_view(buffer, size), board, error);
}

bool WriteAnswer(const char* path, int move, std::string& error)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        error = std::string("cannot write \"") + path + "\": " + std::strerror(errno);
        return false;
    }
    const std::string line = std::to_string(move) + "\r\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // fclose flushes the buffer and can fail there, so a short write shows up in one check or the
    // other.
    if (std::fclose(file) != 0 || !written) {
        error = std::string("cannot write \"") + path + "\"";
        return false;
    }
    return true;
}
