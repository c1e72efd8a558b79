#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include <QLineEdit>
#include <QTest>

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

// The file's own reading is tested with the exchange formats; here, that the
// box gets what it reads.
TEST_F(SettingsTest, StartsWithTheFirstLineOfTheFile)
{
    const Kept cases[] = {
        { "a command with arguments", "prog --level 3\r\n", "prog --level 3" },
        { "a quoted path with a blank", "\"/opt/my engines/e\" -x\n", "\"/opt/my engines/e\" -x" },
        { "one word without a line end", "engine", "engine" },
        { "only blanks", " \t\r\n", "1.exe" },
        { "a NUL first", std::string("\0engine\r\n", 9), "1.exe" },
        { "longer than the bound", std::string(5000, 'x') + "\r\n", "1.exe" },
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

// A command typed with arguments used to come back as its program alone, and
// a sound engine was then run without them.
TEST_F(SettingsTest, CommandComesBackWholeNextStart)
{
    struct RoundTrip {
        std::string typed;
        std::string next;
    };
    const RoundTrip cases[] = {
        { "prog --level 3", "prog --level 3" },
        { "\"/opt/my engines/e\" -x", "\"/opt/my engines/e\" -x" },
        { std::string(4096, 'a'), std::string(4096, 'a') },
        { "", "1.exe" },
        { "   ", "1.exe" },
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

// The box shows text, so bytes that are not UTF-8 show as replacement
// characters there; the command itself must not change by being shown.
TEST_F(SettingsTest, BytesThatAreNotUtf8SurviveAClose)
{
    const std::string latin1 = "./moteur-\xe9l\xe8ve --niveau=\xff";
    WriteFile("settings", latin1 + "\r\n");
    Open();
    EXPECT_EQ(Form1->Program1Edit->Text(), latin1);
    Form1->Close();
    EXPECT_EQ(ReadFile("settings"), latin1 + "\r\n");
}

TEST_F(SettingsTest, EditedCommandIsSavedAsTyped)
{
    WriteFile("settings", "./moteur-\xe9\r\n");
    Open();
    auto* box = static_cast<QLineEdit*>(Form1->Program1Edit->Widget());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, " -x");
    Form1->Close();
    EXPECT_EQ(ReadFile("settings"), "./moteur-\xef\xbf\xbd -x\r\n") << "as the box shows it, in UTF-8";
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

// What an engine leaves in the file's place is replaced, never written
// through: a link to a file elsewhere or to a device, or a named pipe (which,
// opened, would wait for good with nobody on its other end). Start reads the
// default through all of them but the link to a file.
TEST_F(SettingsTest, CloseReplacesWhatStandsInTheFilesPlace)
{
    const OutsideFile precious("keep me\r\n");
    const fs::path& outside = precious.Path();
    struct Case {
        const char* name;
        std::function<void()> place;
        const char* read;
    };
    const Case cases[] = {
        { "link to a file", [&] { fs::create_symlink(outside, "settings"); }, "keep me" },
        { "link to a device", [] { fs::create_symlink("/dev/null", "settings"); }, "1.exe" },
        { "named pipe", [] { ASSERT_EQ(mkfifo("settings", 0600), 0); }, "1.exe" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        Open();
        EXPECT_EQ(Form1->Program1Edit->Text(), c.read);
        Form1->Program1Edit->SetText("mine");

        EXPECT_EQ(CloseCapturingStderr(), "");

        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("settings")));
        EXPECT_EQ(ReadFile("settings"), "mine\r\n");
        EXPECT_EQ(ReadFile(outside), "keep me\r\n");
        delete Form1;
        Form1 = nullptr;
        fs::remove("settings");
    }
}

} // namespace
