#pragma once

// Drives the window as a person would and reads back what the screen shows;
// for tests and screenshots.

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"

class QImage;

// Queues a mouse press and release at (x, y) of the control, delivered by the
// message loop like real input.
void PostClick(TControl* control, int x, int y, TMouseButton button = TMouseButton::mbLeft);

// Reads the form's client area back from the screen as it is shown. Needs a
// real display; empty when nothing could be grabbed.
struct TScreenGrab {
    int Width = 0;
    int Height = 0;
    TColor Pixel(int x, int y) const;
    bool SavePng(const String& path) const;
    std::shared_ptr<const QImage> image;
};
TScreenGrab GrabFromScreen(TForm* form);

// The name of the window system in use ("xcb", "offscreen", ...).
String WindowSystemName();
