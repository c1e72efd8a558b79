#include <cstdlib>

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "referee/Match.h"
#include "support/Automation.h"
#include "support/Support.h"
#include "ui/Main.h"

namespace {

// The X server it is run under, whatever platform the caller's environment
// names: set before main opens the application.
const bool OnX = setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

// Where the board's picture sits in the window's client area.
constexpr int ImageLeft = 8;
constexpr int ImageTop = 8;

class ScreenTest : public testing::Test {
protected:
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }

    ScratchDir scratch_;
};

TEST_F(ScreenTest, ShowsTheBoardOnARealDisplay)
{
    ASSERT_TRUE(OnX);
    ASSERT_EQ(WindowSystemName(), "xcb");

    Application->CreateForm(Form1);
    ConnectReferee(Form1);
    Form1->Timer1->SetEnabled(false);
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] {
        const QWindow* window = Form1->Widget()->windowHandle();
        return window && window->isExposed();
    }));

    // Exposed is not yet painted: wait until the grid's left line is there.
    TScreenGrab grab;
    const bool painted = PumpUntil([&] {
        grab = GrabFromScreen(Form1);
        return grab.Width > 0 && grab.Pixel(ImageLeft + 10, ImageTop + 100) == clGreen;
    });
    EXPECT_TRUE(grab.SavePng(SCREENSHOT)) << SCREENSHOT;
    ASSERT_TRUE(painted) << "the board never appeared; see " << SCREENSHOT;

    EXPECT_EQ(grab.Width, 645);
    EXPECT_EQ(grab.Height, 476);
    auto at = [&](int x, int y) { return grab.Pixel(ImageLeft + x, ImageTop + y); };
    // Grid lines, a line shared by squares 1 and 2, and white beside it.
    EXPECT_EQ(at(10, 100), clGreen);
    EXPECT_EQ(at(426, 300), clGreen);
    EXPECT_EQ(at(62, 50), clGreen);
    EXPECT_EQ(at(61, 50), clWhite);
    // The picture starts at (8, 8): white there, the window's face before it.
    EXPECT_EQ(at(0, 0), clWhite);
    EXPECT_EQ(at(9, 100), clWhite);
    EXPECT_EQ(grab.Pixel(ImageLeft - 1, ImageTop + 100), ColorToRGB(clBtnFace));
    // Squares 28 and 37 Black, 29 and 36 White, 19 empty.
    EXPECT_EQ(at(192, 192), clBlack);
    EXPECT_EQ(at(244, 244), clBlack);
    EXPECT_EQ(at(244, 192), clSilver);
    EXPECT_EQ(at(192, 244), clSilver);
    EXPECT_EQ(at(222, 192), clBlack); // the White disc's outline
    EXPECT_EQ(at(140, 140), clWhite);
}

} // namespace
