/*
 * Draws pixel-exact shapes and text into a QImage that a widget shows, and reads pixels back.
 * Rectangle and Ellipse put every pixel through Plot, which clips to the image. Each drawing call
 * asks the widget to repaint once it is done. Colours pass through ColorToRGB on the way in, so
 * clBtnFace becomes the palette's current button colour.
 */
#include "Graphics.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "QtBridge.h"

TColor ColorToRGB(TColor color)
{
    if (color == clBtnFace)
        return FromQColor(QApplication::palette().color(QPalette::Button));
    // Any other value keeps its low 24 bits: 0x12345678 becomes 0x345678.
    return color & 0xFFFFFF;
}

TCanvas::TCanvas(QImage& image, QWidget& view)
    : image_(image)
    , view_(view)
{ }

void TCanvas::Plot(int x, int y, TColor color)
{
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        image_.setPixel(x, y, ToQColor(color).rgb());
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            // The box's outermost one-pixel ring takes the pen and the rest the brush; for x1=0
            // and x2=3, columns 0 and 2 are edge and column 1 is fill.
            const bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
            Plot(x, y, edge ? Pen.Color : Brush.Color);
        }
    view_.update();
}

// A pixel belongs to the ellipse when its centre lies inside the ellipse that
// touches the box's edges; it is outline when a 4-neighbour lies outside.
void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    const double rx = (x2 - x1) / 2.0;
    const double ry = (y2 - y1) / 2.0;
    if (rx <= 0 || ry <= 0)
        return;
    const double cx = x1 + rx;
    const double cy = y1 + ry;
    auto inside = [&](int x, int y) {
        const double dx = (x + 0.5 - cx) / rx;
        const double dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            if (!inside(x, y))
                continue;
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            Plot(x, y, edge ? Pen.Color : Brush.Color);
        }
    view_.update();
}

void TCanvas::TextOut(int x, int y, const String& text)
{
    QPainter painter(&image_);
    const QFont font = ToQFont(Font);
    painter.setFont(font);
    painter.setPen(ToQColor(Font.Color));
    // drawText takes a baseline, so the font's ascent is added to make y the top of the text.
    painter.drawText(x, y + QFontMetrics(font).ascent(), QString::fromStdString(text));
    view_.update();
}

TColor TCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return clWhite;
    return FromQColor(QColor(image_.pixel(x, y)));
}
