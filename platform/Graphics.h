#pragma once

#include <memory>
#include <string>

class QImage;
class QWidget;

using String = std::string;

// Colours are 0x00BBGGRR; a value with the top byte 0xFF names a system colour.
using TColor = unsigned int;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clTeal = 0x808000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clBtnFace = 0xFF00000F;

// Resolves system colours to the desktop's current ones.
TColor ColorToRGB(TColor color);

struct TPen {
    TColor Color = clBlack;
};

struct TBrush {
    TColor Color = clWhite;
};

struct TFont {
    TColor Color = clBlack;
    String Name = "MS Sans Serif";
    int Height = -11; // negative: the character height in pixels
    bool Bold = false;
};

// Drawing on an image that keeps its contents. Shapes cover X1..X2-1 and
// Y1..Y2-1, and nothing is anti-aliased, so every pixel is predictable.
class TCanvas {
public:
    TCanvas(QImage& image, QWidget& view);

    TPen Pen;
    TBrush Brush;
    TFont Font;

    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void TextOut(int x, int y, const String& text);
    TColor Pixel(int x, int y) const;

private:
    void Plot(int x, int y, TColor color);

    QImage& image_;
    QWidget& view_;
};
