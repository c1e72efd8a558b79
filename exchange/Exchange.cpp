#include "Exchange.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/Files.h"
#include "platform/Process.h"

namespace {

const char* const PositionFile = "tavlon.in";
const char* const AnswerFile = "tavlon.out";
const char* const ReportFile = "report";

void ReportFailure(const char* name)
{
    std::fprintf(stderr, "tavlon: cannot write \"%s\": %s\n", name, std::strerror(errno));
}

// Creates or empties the file, lets write fill it and closes it; a failure
// anywhere is reported on standard error and the match goes on.
template <class Write> void WriteFile(const char* name, Write write)
{
    std::FILE* file = OpenWithoutWaiting(name, "wb");
    if (!file) {
        ReportFailure(name);
        return;
    }
    write(file);
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
        ReportFailure(name);
}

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
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int cell = board[row * 8 + column];
            std::fputc(cell == 0 ? '.' : cell == 1 ? '1' : '0', stream);
        }
        std::fputs("\r\n", stream);
    }
}

void WritePositionFile(TForm1* form)
{
    WriteFile(PositionFile, [form](std::FILE* file) { WriteBoardRows(form->Board, file); });
}

int ReadAnswer()
{
    std::FILE* file = OpenWithoutWaiting(AnswerFile, "rb");
    if (!file)
        return AnswerMissing;
    int answer = ParseAnswer(file);
    if (std::ferror(file))
        answer = AnswerMissing;
    std::fclose(file);
    return answer;
}

void WriteReport(TForm1* form)
{
    WriteFile(ReportFile,
        [form](std::FILE* file) { std::fprintf(file, "%d\r\n%d\r\n", form->Winner, form->Faulted ? 1 : 0); });
}

void RunEngine(TForm1* form, const String& commandLine)
{
    String error;
    const auto engine = TProcess::Start(commandLine, error);
    if (!engine) {
        std::fprintf(stderr, "tavlon: cannot run the engine: %s\n", error.c_str());
        return;
    }
    while (!engine->Ended() && !form->StopRequested)
        Application->HandleMessage();
}
