#pragma once

#include "platform/Controls.h"

// Draws the 64 numbered cells and their discs, and stores the cell size in
// Form1 for the click mapping.
void DrawBoard(const int* board, TImage* image);
