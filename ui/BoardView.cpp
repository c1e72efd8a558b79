/*
 * Paints the board on an image. Each of the 64 cells is a bordered square with its number 1 to 64
 * in the corner, plus a disc for a Black or White cell. The cell size is the smaller image side
 * less a 20-pixel margin, divided by 8; it goes to Form1->CellSize so clicks can be mapped back to
 * cells.
 */
#include "BoardView.h"

#include <algorithm>
#include <string>

#include "Main.h"
#include "rules/Board.h"

void DrawBoard(const int* board, TImage* image)
{
    // For a 441 by 441 image, (441-20)/8 gives 52-pixel cells.
    const int c = (std::min(image->Width() - 20, image->Height() - 20)) / 8;
    TCanvas* canvas = image->Canvas();
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            canvas->Pen.Color = clGreen;
            canvas->Brush.Color = clWhite;
            canvas->Rectangle(x * c + 10, y * c + 10, (x + 1) * c + 11, (y + 1) * c + 11);
            canvas->Font.Color = clTeal;
            // Numbered row by row from the top left, matching the board index plus one.
            canvas->TextOut(x * c + 11, y * c + 11, std::to_string(y * 8 + x + 1));
            const int cell = board[y * 8 + x];
            if (cell == Empty)
                continue;
            canvas->Brush.Color = cell == White ? clSilver : clBlack;
            canvas->Pen.Color = clBlack;
            canvas->Ellipse(x * c + 14, y * c + 14, (x + 1) * c + 7, (y + 1) * c + 7);
        }
    Form1->CellSize = c;
}
