#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "support/WindowFixture.h"
#include "rules/Board.h"
#include "ui/BoardView.h"

namespace {

// Pixels of the 441 x 441 board: cells of 52, the grid from 10 to 426. Cell
// (x, y) spans x*52+10 .. x*52+62; its disc, when it has one, spans
// x*52+14 .. x*52+58 with the centre at x*52+36.
constexpr int CellOrigin(int column)
{
    return column * 52 + 10;
}
constexpr int DiscCentre(int column)
{
    return column * 52 + 36;
}

class BoardViewTest : public WindowFixture {
protected:
    void SetUp() override { Open(); }

    static TColor At(int x, int y) { return Form1->MainImage->Canvas()->Pixel(x, y); }

    // Teal pixels in a rectangle of the picture.
    static int TealIn(TImage* image, int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += image->Canvas()->Pixel(x, y) == clTeal;
        return count;
    }
};

TEST_F(BoardViewTest, CellSizeFollowsTheSmallerSideOfTheImage)
{
    EXPECT_EQ(Form1->CellSize, 52);

    struct Size {
        int width, height, cell;
    };
    for (const Size size : { Size { 300, 200, 22 }, Size { 200, 300, 22 }, Size { 441, 441, 52 } }) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        TImage* image = Form1->Add<TImage>();
        image->SetBounds(0, 0, size.width, size.height);
        DrawBoard(Form1->Board, image);
        EXPECT_EQ(Form1->CellSize, size.cell);
        // The grid's last line is at 8 cells from its first, at 10.
        const int end = 8 * size.cell + 10;
        EXPECT_EQ(image->Canvas()->Pixel(end, 12 + size.cell / 2), clGreen);
        EXPECT_EQ(image->Canvas()->Pixel(end + 1, 12 + size.cell / 2), clWhite);
        EXPECT_EQ(image->Canvas()->Pixel(12 + size.cell / 2, end), clGreen);
        EXPECT_EQ(image->Canvas()->Pixel(12 + size.cell / 2, end + 1), clWhite);
    }
}

TEST_F(BoardViewTest, GridLinesAreOnePixelGreenAndSharedByNeighbours)
{
    // Outer lines of the grid, and white just outside them.
    EXPECT_EQ(At(10, 100), clGreen);
    EXPECT_EQ(At(9, 100), clWhite);
    EXPECT_EQ(At(100, 10), clGreen);
    EXPECT_EQ(At(100, 9), clWhite);
    EXPECT_EQ(At(426, 300), clGreen);
    EXPECT_EQ(At(427, 300), clWhite);
    EXPECT_EQ(At(300, 426), clGreen);
    EXPECT_EQ(At(300, 427), clWhite);

    // Between squares 1 and 2 (x = 62) and squares 1 and 9 (y = 62): one line.
    EXPECT_EQ(At(61, 50), clWhite);
    EXPECT_EQ(At(62, 50), clGreen);
    EXPECT_EQ(At(63, 50), clWhite);
    EXPECT_EQ(At(50, 61), clWhite);
    EXPECT_EQ(At(50, 62), clGreen);
    EXPECT_EQ(At(50, 63), clWhite);

    // Every inner line runs the whole grid, here crossing empty row 0 and
    // empty column 0.
    for (int line = 0; line <= 8; ++line) {
        EXPECT_EQ(At(CellOrigin(line), 40), clGreen) << "vertical line " << line;
        EXPECT_EQ(At(40, CellOrigin(line)), clGreen) << "horizontal line " << line;
    }
}

TEST_F(BoardViewTest, EmptyCellIsWhiteInside)
{
    // Square 19 (column 2, row 2), away from its number.
    for (const int x : { CellOrigin(2) + 1, DiscCentre(2), CellOrigin(3) - 1 })
        EXPECT_EQ(At(x, DiscCentre(2)), clWhite) << "x " << x;
    EXPECT_EQ(At(DiscCentre(2), CellOrigin(3) - 1), clWhite);
}

TEST_F(BoardViewTest, DiscsAreFilledAndOutlinedInBlack)
{
    // Square 28 Black (column 3, row 3), square 29 White (column 4, row 3).
    const int row = DiscCentre(3);
    EXPECT_EQ(At(DiscCentre(3), row), clBlack);
    EXPECT_EQ(At(DiscCentre(4), row), clSilver);
    EXPECT_EQ(At(DiscCentre(4), DiscCentre(4)), clBlack); // square 37
    EXPECT_EQ(At(DiscCentre(3), DiscCentre(4)), clSilver); // square 36

    // Along the White disc's middle row: white cell, black outline at 222,
    // silver fill, black outline at 266, white cell again.
    const int left = CellOrigin(4) + 4;
    EXPECT_EQ(At(left - 1, row), clWhite);
    EXPECT_EQ(At(left, row), clBlack);
    EXPECT_EQ(At(left + 1, row), clSilver);
    EXPECT_EQ(At(left + 43, row), clSilver);
    EXPECT_EQ(At(left + 44, row), clBlack);
    EXPECT_EQ(At(left + 45, row), clWhite);
    // Top and bottom of the same disc.
    EXPECT_EQ(At(DiscCentre(4), CellOrigin(3) + 3), clWhite);
    EXPECT_EQ(At(DiscCentre(4), CellOrigin(3) + 4), clBlack);
    EXPECT_EQ(At(DiscCentre(4), CellOrigin(3) + 5), clSilver);
    EXPECT_EQ(At(DiscCentre(4), CellOrigin(3) + 48), clBlack);
    EXPECT_EQ(At(DiscCentre(4), CellOrigin(3) + 49), clWhite);

    // The Black disc is 45 pixels across too.
    int across = 0;
    for (int x = CellOrigin(3) + 1; x < CellOrigin(4); ++x)
        across += At(x, row) == clBlack;
    EXPECT_EQ(across, 45);
}

TEST_F(BoardViewTest, EveryCellShowsItsNumberAtItsTopLeftCorner)
{
    // The same text written by hand where each number belongs, on a picture
    // of its own, must match the board's cell for cell.
    std::fill(std::begin(Form1->Board), std::end(Form1->Board), Empty);
    DrawBoard(Form1->Board, Form1->MainImage);
    TImage* expected = Form1->Add<TImage>();
    expected->SetBounds(0, 0, 441, 441);
    expected->Canvas()->Font.Color = clTeal;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected->Canvas()->TextOut(CellOrigin(x) + 1, CellOrigin(y) + 1, std::to_string(y * 8 + x + 1));

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int square = y * 8 + x + 1;
            int teal = 0;
            int different = 0;
            for (int py = CellOrigin(y) + 1; py < CellOrigin(y + 1); ++py)
                for (int px = CellOrigin(x) + 1; px < CellOrigin(x + 1); ++px) {
                    const bool drawn = At(px, py) == clTeal;
                    teal += drawn;
                    different += drawn != (expected->Canvas()->Pixel(px, py) == clTeal);
                }
            EXPECT_GT(teal, 0) << "square " << square;
            EXPECT_EQ(different, 0) << "square " << square;
        }
}

TEST_F(BoardViewTest, NoTealOutsideTheNumbers)
{
    TImage* image = Form1->MainImage;
    // Lower right of square 1, and the margins outside the grid.
    EXPECT_EQ(TealIn(image, 40, 40, 62, 62), 0);
    EXPECT_EQ(TealIn(image, 0, 0, 441, 10), 0);
    EXPECT_EQ(TealIn(image, 0, 0, 10, 441), 0);
    EXPECT_EQ(TealIn(image, 427, 0, 441, 441), 0);
    EXPECT_EQ(TealIn(image, 0, 427, 441, 441), 0);
    // Below every number, each cell's lower half holds none.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(TealIn(image, CellOrigin(x) + 1, CellOrigin(y) + 30, CellOrigin(x + 1), CellOrigin(y + 1)), 0)
                << "square " << y * 8 + x + 1;
}

TEST_F(BoardViewTest, UsesOnlyTheBoardColoursWithoutSmoothing)
{
    const std::set<TColor> allowed { clWhite, clGreen, clTeal, clBlack, clSilver };
    int foreign = 0;
    for (int y = 0; y < 441; ++y)
        for (int x = 0; x < 441; ++x)
            if (!allowed.count(At(x, y)) && foreign++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << At(x, y);
    EXPECT_EQ(foreign, 0);
}

TEST_F(BoardViewTest, DiscIsDrawnOverItsCellsNumber)
{
    // In cells of 22 the disc's box starts 3 pixels right of and below where
    // the number starts, so part of each number must disappear under it.
    TImage* image = Form1->Add<TImage>();
    image->SetBounds(0, 0, 200, 200);
    struct Covered {
        int square, colour;
        TColor fill;
    };
    for (const Covered covered : { Covered { 28, Black, clBlack }, Covered { 36, White, clSilver } }) {
        SCOPED_TRACE(testing::Message() << "square " << covered.square);
        const int left = (covered.square - 1) % 8 * 22 + 10;
        const int top = (covered.square - 1) / 8 * 22 + 10;
        Form1->Board[covered.square - 1] = Empty;
        DrawBoard(Form1->Board, image);
        std::set<std::pair<int, int>> number;
        for (int y = top; y < top + 22; ++y)
            for (int x = left; x < left + 22; ++x)
                if (image->Canvas()->Pixel(x, y) == clTeal)
                    number.emplace(x, y);
        ASSERT_FALSE(number.empty());

        Form1->Board[covered.square - 1] = covered.colour;
        DrawBoard(Form1->Board, image);
        int hidden = 0;
        for (const auto& [x, y] : number) {
            const TColor now = image->Canvas()->Pixel(x, y);
            EXPECT_TRUE(now == clTeal || now == clBlack || now == covered.fill) << x << ", " << y;
            hidden += now != clTeal;
        }
        EXPECT_GT(hidden, 0);
        EXPECT_EQ(image->Canvas()->Pixel(left + 11, top + 11), covered.fill);
    }
}

TEST_F(BoardViewTest, RedrawingAnEmptiedCellClearsItsDisc)
{
    Form1->Board[27] = Empty;
    DrawBoard(Form1->Board, Form1->MainImage);
    EXPECT_EQ(At(DiscCentre(3), DiscCentre(3)), clWhite);
    EXPECT_EQ(At(CellOrigin(3) + 4, DiscCentre(3)), clWhite);
}

} // namespace
