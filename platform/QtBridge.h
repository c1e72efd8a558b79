#pragma once

// Conversions between the window layer's plain types and Qt's. Internal to
// the platform library.

#include <QColor>
#include <QFont>

#include "Graphics.h"

inline QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

inline TColor FromQColor(const QColor& color)
{
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

// Old bitmap fonts are not installed here; the nearest sans-serif stands in.
// Text is drawn without anti-aliasing, as the board's numbers always were.
inline QFont ToQFont(const TFont& font)
{
    QFont result(QString::fromStdString(font.Name));
    result.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
    result.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    result.setBold(font.Bold);
    return result;
}
