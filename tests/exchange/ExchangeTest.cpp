/*
 * Tests the file exchange between the referee and an engine: board rows written to a stream and to
 * "tavlon.in", the answer parsed from "tavlon.out", the two-line "report", and the whole-file
 * write and remove helpers. Each test runs in a fresh working directory, either from ScratchDir or
 * from the FormTest fixture, so file names are relative and nothing carries over. Most tests are
 * tables of cases under SCOPED_TRACE. Several put a directory, a symbolic link or a named pipe
 * where a file is expected and check that it is replaced or reported on one stderr line, never
 * followed or waited on.
 */
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "exchange/Exchange.h"
#include "exchange/Files.h"
#include "referee/WindowExchange.h"
#include "rules/Board.h"

namespace fs = std::filesystem;

namespace {

// Sends the board through WriteBoardRows into a std::tmpfile, which is opened in binary mode, and
// reads it back byte by byte, so the CR LF pairs arrive unaltered.
std::string RowsThroughStream(const int* board)
{
    std::FILE* stream = std::tmpfile();
    WriteBoardRows(board, stream);
    std::rewind(stream);
    std::string bytes;
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream))
        bytes += char(c);
    std::fclose(stream);
    return bytes;
}

// Eight rows of eight cells, each ending in CR LF: 8 × 10 = 80 bytes.
const std::string SwappedInitialRows = "........\r\n"
                                       "........\r\n"
                                       "........\r\n"
                                       "...01...\r\n"
                                       "...10...\r\n"
                                       "........\r\n"
                                       "........\r\n"
                                       "........\r\n";

} // namespace

// The engine always plays "1", so the referee hands it White's position with
// the colours swapped.
TEST(BoardRowsTest, SwappedInitialPositionIsEightCrLfLines)
{
    int board[64];
    SetInitialPosition(board);
    SwapColours(board);
    const std::string rows = RowsThroughStream(board);
    EXPECT_EQ(rows.size(), 80u);
    EXPECT_EQ(rows, SwappedInitialRows);
    // The string form must match the stream form byte for byte.
    EXPECT_EQ(BoardRows(board), rows);
}

// A board unlike its mirror images and transpose, so that every cell has to
// land in its own row and column.
TEST(BoardRowsTest, EveryCellGoesToItsRowAndColumn)
{
    int board[64];
    std::string expected;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            // Cycles 0, 1, 2 across the squares; because 8 is not a multiple of 3, each row starts
            // at a different phase. For example, row 1, column 0 is index 8, so its value is 2.
            const int value = (row * 8 + column) % 3;
            board[row * 8 + column] = value;
            // A value of 0 becomes '.', 1 becomes '1' and 2 becomes '0', the same mapping as
            // SwappedInitialRows.
            expected += ".10"[value];
        }
        expected += "\r\n";
    }
    EXPECT_EQ(RowsThroughStream(board), expected);
}

TEST(ReadAnswerTest, ReadsTheFirstItemLikeScanfDecimal)
{
    enum Kind { File, Missing, Directory };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        int expected;
    };
    // Unopenable files give AnswerUnreadable; blanks with at most one sign give AnswerEmpty; any
    // other non-digit start gives AnswerNotNumber. Numerals out of range saturate at INT_MAX or
    // INT_MIN instead of wrapping. Input that runs past AnswerBound bytes without ending the item
    // is no number.
    const std::vector<Case> cases = {
        { "no file", Missing, "", AnswerUnreadable },
        { "a directory", Directory, "", AnswerUnreadable },
        { "empty", File, "", AnswerEmpty },
        { "white space only", File, " \t\r\n\v\f", AnswerEmpty },
        { "lone minus", File, "-", AnswerEmpty },
        { "lone plus after blanks", File, " \r\n+", AnswerEmpty },
        { "word", File, "abc", AnswerNotNumber },
        { "sign then letter", File, "+x", AnswerNotNumber },
        { "sign then blank", File, "- 5", AnswerNotNumber },
        { "two signs", File, "--5", AnswerNotNumber },
        { "plus minus", File, "+-5", AnswerNotNumber },
        { "NUL before digits", File,
            std::string("\0"
                        "37",
                3),
            AnswerNotNumber },
        { "byte 0xff", File, "\xff", AnswerNotNumber },
        { "binary junk", File, "\x7f\x01\xfe\x80 12", AnswerNotNumber },
        { "no-break space", File,
            "\xc2\xa0"
            "12",
            AnswerNotNumber },
        { "number then text", File, " 37 abc", 37 },
        { "negative", File, "-5", -5 },
        { "explicit plus", File, "+7", 7 },
        { "zero", File, "0", 0 },
        { "CR LF after", File, "37\r\n", 37 },
        { "all blanks before", File, "\r\n\t\v\f 12x", 12 },
        { "NUL after digits", File,
            std::string("12\0"
                        "3",
                4),
            12 },
        { "second number ignored", File, "5 6", 5 },
        { "decimal point ends it", File, "3.5", 3 },
        { "hex is not read", File, "0x10", 0 },
        { "leading zeros", File, "000037", 37 },
        { "above the board", File, "65", 65 },
        { "large", File, "1000", 1000 },
        { "INT_MAX", File, "2147483647", INT_MAX },
        { "INT_MIN", File, "-2147483648", INT_MIN },
        { "just past INT_MAX", File, "2147483648", INT_MAX },
        { "just past INT_MIN", File, "-2147483649", INT_MIN },
        { "2^32 + 1 is not 1", File, "4294967297", INT_MAX },
        { "2^32 is not 0", File, "4294967296", INT_MAX },
        { "-2^32 is not 0", File, "-4294967296", INT_MIN },
        { "2^64 + 5 is not 5", File, "18446744073709551621", INT_MAX },
        { "long numeral within the bound", File, std::string(4000, '9'), INT_MAX },
        { "numeral ending inside the bound", File, std::string(4000, '0') + "42 " + std::string(3000, '7'), 42 },
        { "blanks that end at the bound", File, std::string(AnswerBound, ' '), AnswerEmpty },
        // An engine's leftover child may append for ever; reading stops at the
        // bound and what runs past it is no number.
        { "numeral running past the bound", File, std::string(5000, '9'), AnswerNotNumber },
        { "zeros running past the bound", File, std::string(5000, '0') + "42", AnswerNotNumber },
        { "blanks running past the bound", File, std::string(AnswerBound, ' ') + "42", AnswerNotNumber },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so one case's "tavlon.out" never reaches the next.
        ScratchDir scratch;
        if (c.kind == File)
            WriteFile("tavlon.out", c.bytes);
        if (c.kind == Directory)
            fs::create_directory("tavlon.out");
        EXPECT_EQ(ReadAnswer(), c.expected);
    }
}

using ExchangeFileTest = FormTest;

TEST_F(ExchangeFileTest, PositionFileReplacesWhatWasThere)
{
    // At 300 bytes, the old content is longer than the 80 new bytes, so leftover tail bytes would
    // show if the file were not truncated.
    WriteFile("tavlon.in", std::string(300, 'x'));
    SetInitialPosition(Form1->Board);
    SwapColours(Form1->Board);
    WritePositionFile(Form1);
    EXPECT_EQ(ReadFile("tavlon.in"), SwappedInitialRows);
}

TEST_F(ExchangeFileTest, ReportHoldsWinnerAndFaultFlag)
{
    struct Case {
        int winner;
        bool faulted;
        const char* expected;
    };
    const Case cases[] = {
        { 1, false, "1\r\n0\r\n" },
        { 1, true, "1\r\n1\r\n" },
        { 0, false, "0\r\n0\r\n" },
        { 2, false, "2\r\n0\r\n" },
        { 2, true, "2\r\n1\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A longer stale report before each case shows that the new one replaces it whole.
        WriteFile("report", "a much longer report left by an earlier match\r\n");
        Form1->Winner = c.winner;
        Form1->Faulted = c.faulted;
        WriteReport(Form1);
        EXPECT_EQ(ReadFile("report"), c.expected);
    }
}

// Failing to write a file must not stop the match; the person learns of it
// from one line naming the file and the reason.
TEST_F(ExchangeFileTest, UnwritableFileIsReportedOnOneLine)
{
    struct Case {
        const char* file;
        bool (*write)(TForm1*);
        bool folderGone; // true: the working directory was removed
        const char* reason;
    };
    // A directory in the file's place gives EISDIR; a working directory that was removed gives
    // ENOENT.
    const Case cases[] = {
        { "tavlon.in", WritePositionFile, false, std::strerror(EISDIR) },
        { "report", WriteReport, false, std::strerror(EISDIR) },
        { "tavlon.in", WritePositionFile, true, std::strerror(ENOENT) },
        { "report", WriteReport, true, std::strerror(ENOENT) },
    };
    Form1->Winner = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.folderGone ? " in a removed folder" : " is a directory"));
        std::error_code ignored;
        fs::remove_all(c.file, ignored);
        const fs::path here = fs::current_path();
        // Steps into "gone", then removes it by its full path, so every file created in the
        // current directory fails.
        if (c.folderGone) {
            fs::create_directory("gone");
            fs::current_path("gone");
            fs::remove(here / "gone");
        } else {
            fs::create_directory(c.file);
        }
        bool written = true;
        const std::string error = StderrOf([&] { written = c.write(Form1); });
        // Goes back before the expectations, so later cases and the fixture's teardown have a
        // working directory.
        fs::current_path(here);
        EXPECT_FALSE(written);
        EXPECT_EQ(LineCount(error), 1) << error;
        EXPECT_TRUE(!error.empty() && error.back() == '\n') << error;
        // The file name must appear in double quotes.
        EXPECT_NE(error.find(std::string("\"") + c.file + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Whatever an engine leaves in a file's place is replaced, never written
// through: a symbolic link to a file elsewhere, one to a device, a named pipe
// (which, opened, would wait for good without anybody on its other end).
TEST_F(ExchangeFileTest, WhatStandsInAFilesPlaceIsReplacedNeverFollowed)
{
    const OutsideFile precious("keep me");
    const fs::path& outside = precious.Path();
    struct Case {
        const char* name;
        void (*place)(const char* file, const fs::path& outside);
    };
    // Each placer puts its object under both file names before the writes.
    const Case cases[] = {
        { "link to a file", [](const char* file, const fs::path& outside) { fs::create_symlink(outside, file); } },
        { "link to a device", [](const char* file, const fs::path&) { fs::create_symlink("/dev/full", file); } },
        { "dangling link",
            [](const char* file, const fs::path& outside) {
                // The target does not exist yet; writing through the link would create "new"
                // beside the outside file, which the final check rules out.
                fs::create_symlink(outside.parent_path() / "new", file);
            } },
        { "named pipe", [](const char* file, const fs::path&) { ASSERT_EQ(mkfifo(file, 0600), 0); } },
    };
    Form1->Winner = 2;
    SetInitialPosition(Form1->Board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : { "tavlon.in", "report" }) {
            std::error_code ignored;
            fs::remove(file, ignored);
            c.place(file, outside);
        }
        // Both writes run under StderrOf, and neither may print anything.
        const std::string error = StderrOf([] {
            EXPECT_TRUE(WritePositionFile(Form1));
            EXPECT_TRUE(WriteReport(Form1));
        });
        EXPECT_EQ(error, "");
        // symlink_status inspects the name itself, so a link left in place fails here even when
        // its target is a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("tavlon.in")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("report")));
        EXPECT_EQ(ReadFile("report"), "2\r\n0\r\n");
        // 80 bytes: the eight CR LF rows of the initial board.
        EXPECT_EQ(ReadFile("tavlon.in").size(), 80u);
        EXPECT_EQ(ReadFile(outside), "keep me");
        EXPECT_FALSE(fs::exists(outside.parent_path() / "new"));
    }
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

// An engine may leave a named pipe for the answer; nothing may wait on it.
TEST_F(ExchangeFileTest, NamedPipeForTheAnswerNeverStallsTheReferee)
{
    // Opening a FIFO for reading blocks until some writer opens it; ReadAnswer must return a
    // negative code without waiting.
    ASSERT_EQ(mkfifo("tavlon.out", 0600), 0);
    EXPECT_LT(ReadAnswer(), 0);
}

TEST(WriteWholeFileTest, FailedWriteKeepsTheOldFile)
{
    ScratchDir scratch;
    WriteFile("settings", "old command\r\n");
    // Files may grow to 8 bytes only; the write past that fails.
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Past RLIMIT_FSIZE the kernel raises SIGXFSZ, whose default action ends the process; ignoring
    // it turns the overrun into a write failing with EFBIG.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    // Cleared so that the errno read next comes from this write.
    errno = 0;
    const bool written = WriteWholeFile("settings", std::string(300, 'n'));
    // Saved before the restoring calls, which may change errno.
    const int error = errno;
    // The limit is restored before any expectation, so gtest's own output is not cut at 8 bytes.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFile("settings"), "old command\r\n");
    // A single entry: the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "no file left beside it";
}

// A reader sees the old file or the new one, never a part of either.
TEST(WriteWholeFileTest, ReaderNeverSeesHalfAFile)
{
    ScratchDir scratch;
    const std::string small(10, 'a');
    // A 1 MiB write takes long enough that a reader could catch it half done if it were written in
    // place.
    const std::string large(1 << 20, 'b');
    ASSERT_TRUE(WriteWholeFile("report", small));
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            WriteWholeFile("report", i % 2 ? small : large);
        done = true;
    });
    int reads = 0;
    // Every read taken while the writer runs must equal one whole version.
    while (!done) {
        const std::string seen = ReadFile("report");
        EXPECT_TRUE(seen == small || seen == large) << seen.size() << " bytes";
        ++reads;
    }
    writer.join();
    // Proves the loop overlapped the writer at least once.
    EXPECT_GT(reads, 0);
}

TEST(RemoveFileTest, LeavesNoFileOfThatName)
{
    ScratchDir scratch;
    WriteFile("report", "1\r\n1\r\n");
    // Once "report" is removed, "link" dangles; RemoveFile must still remove the link itself.
    fs::create_symlink("report", "link");
    EXPECT_TRUE(RemoveFile("report"));
    EXPECT_TRUE(RemoveFile("link"));
    // A name that was never there counts as removed.
    EXPECT_TRUE(RemoveFile("never-there"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("report")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("link")));
    fs::create_directory("tavlon.out");
    // A directory under the name is not removed, and the call reports failure.
    EXPECT_FALSE(RemoveFile("tavlon.out"));
}
