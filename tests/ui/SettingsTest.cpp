#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "support/WindowFixture.h"

namespace fs = std::filesystem;

namespace {

class SettingsTest : public WindowFixture {
protected:
    // Closes the window and returns what it said on standard error.
    static std::string CloseCapturingStderr()
    {
        return StderrOf([] { Form1->Close(); });
    }
};

struct Kept {
    const char* name;
    std::string contents;
    std::string command;
};

TEST_F(SettingsTest, StartsWithTheFirstWordOfTheFile)
{
    const std::string longest(255, 'e');
    const Kept cases[] = {
        { "CR LF", "engine\r\n", "engine" },
        { "LF", "engine\n", "engine" },
        { "no line end", "engine", "engine" },
        { "a path", "/opt/engines/bin/e-2\r\n", "/opt/engines/bin/e-2" },
        { "arguments", "prog --level 3\r\n", "prog" },
        { "tab", "prog\t--level\r\n", "prog" },
        { "leading blanks", " \t\r\n  ./engine\r\n", "./engine" },
        { "second line", "first\r\nsecond\r\n", "first" },
        { "255 characters", longest + "\r\n", longest },
        { "255 characters at the end", longest, longest },
        { "empty", "", "1.exe" },
        { "only blanks", " \t\r\n\r\n  \n", "1.exe" },
        { "256 characters", longest + "e\r\n", "1.exe" },
        { "1000 characters", std::string(1000, 'x') + "\r\n", "1.exe" },
    };
    for (const Kept& kept : cases) {
        SCOPED_TRACE(kept.name);
        WriteFile("settings", kept.contents);
        Open();
        EXPECT_EQ(Form1->Program1Edit->Text(), kept.command);
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(SettingsTest, StartsWithTheDefaultWithoutAFile)
{
    Open();
    EXPECT_EQ(Form1->Program1Edit->Text(), "1.exe");
}

TEST_F(SettingsTest, StartsWithTheDefaultWhenSettingsIsADirectory)
{
    fs::create_directory("settings");
    Open();
    EXPECT_EQ(Form1->Program1Edit->Text(), "1.exe");
}

TEST_F(SettingsTest, CloseWritesTheWholeCommandAndCrLf)
{
    struct Saved {
        std::string command;
        std::string bytes;
    };
    const Saved cases[] = {
        { "engine", "engine\r\n" },
        { "", "\r\n" },
        { "prog --level 3", "prog --level 3\r\n" },
        { std::string(300, 'z'), std::string(300, 'z') + "\r\n" },
    };
    for (const Saved& saved : cases) {
        SCOPED_TRACE(saved.command);
        // A longer earlier file must not leave its tail behind.
        WriteFile("settings", "an-earlier-and-much-longer-command\r\nwith a second line\r\n");
        Open();
        Form1->Program1Edit->SetText(saved.command);
        EXPECT_EQ(CloseCapturingStderr(), "");
        EXPECT_EQ(ReadFile("settings"), saved.bytes);
        delete Form1;
        Form1 = nullptr;
    }
}

TEST_F(SettingsTest, CommandComesBackAsItsFirstWordNextStart)
{
    struct RoundTrip {
        std::string typed;
        std::string next;
    };
    const RoundTrip cases[] = {
        { "prog --level 3", "prog" },
        { "./engines/e2", "./engines/e2" },
        { std::string(255, 'a'), std::string(255, 'a') },
        { "", "1.exe" },
    };
    for (const RoundTrip& trip : cases) {
        SCOPED_TRACE(trip.typed);
        Open();
        Form1->Program1Edit->SetText(trip.typed);
        Form1->Close();
        delete Form1;
        Form1 = nullptr;

        Open();
        EXPECT_EQ(Form1->Program1Edit->Text(), trip.next);
        delete Form1;
        Form1 = nullptr;
        fs::remove("settings");
    }
}

TEST_F(SettingsTest, CloseStillClosesWhenTheCommandCannotBeSaved)
{
    fs::create_directory("settings");
    Open();
    Form1->Timer1->SetEnabled(false);
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] { return Form1->Visible(); }));

    const std::string said = CloseCapturingStderr();

    EXPECT_FALSE(Form1->Visible());
    EXPECT_TRUE(Form1->StopRequested);
    EXPECT_TRUE(fs::is_directory("settings"));
    EXPECT_EQ(said.rfind("tavlon: cannot save the engine command", 0), 0u) << said;
    EXPECT_NE(said.find(std::strerror(EISDIR)), std::string::npos) << said;
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), '\n');
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "more than one line: " << said;
}

TEST_F(SettingsTest, CloseReportsAFailedWriteToo)
{
    // Opening succeeds here; the bytes are refused when they are flushed.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    fs::create_symlink("/dev/full", "settings");
    Open();

    const std::string said = CloseCapturingStderr();

    EXPECT_TRUE(Form1->StopRequested);
    EXPECT_EQ(said.rfind("tavlon: cannot save the engine command", 0), 0u) << said;
    EXPECT_NE(said.find(std::strerror(ENOSPC)), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "more than one line: " << said;
}

// A named pipe in place of the file must neither hold up the start nor the
// close: with nobody on its other end, opening it would wait for good.
TEST_F(SettingsTest, NamedPipeNeverStallsStartOrClose)
{
    ASSERT_EQ(mkfifo("settings", 0600), 0);
    Open();
    EXPECT_EQ(Form1->Program1Edit->Text(), "1.exe");

    const std::string said = CloseCapturingStderr();

    EXPECT_TRUE(Form1->StopRequested);
    EXPECT_EQ(said.rfind("tavlon: cannot save the engine command", 0), 0u) << said;
}

} // namespace
