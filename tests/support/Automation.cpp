/*
 * Drives Qt widgets and reads the screen back for the platform controls. PostClick turns a
 * TMouseButton into a Qt button and queues a press and a release. GrabFromScreen copies the form's
 * window area from its screen into a shared RGB32 image. TScreenGrab reads that image's pixels as
 * TColor or saves it as a PNG.
 */
#include "Automation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/QtBridge.h"

void PostClick(TControl* control, int x, int y, TMouseButton button)
{
    Qt::MouseButton which = Qt::LeftButton;
    // Any button other than right or middle is sent as the left button.
    if (button == TMouseButton::mbRight)
        which = Qt::RightButton;
    else if (button == TMouseButton::mbMiddle)
        which = Qt::MiddleButton;
    QWidget* widget = control->Widget();
    const QPointF local(x, y);
    const QPointF global = widget->mapToGlobal(local);
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, which, which, Qt::NoModifier));
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, which, Qt::NoButton, Qt::NoModifier));
}

TColor TScreenGrab::Pixel(int x, int y) const
{
    const QImage* image = this->image.get();
    // An empty grab or a point outside the image reads as clWhite instead of failing.
    if (!image || !image->valid(x, y))
        return clWhite;
    return FromQColor(QColor(image->pixel(x, y)));
}

bool TScreenGrab::SavePng(const String& path) const
{
    const QImage* image = this->image.get();
    return image && image->save(QString::fromStdString(path), "PNG");
}

TScreenGrab GrabFromScreen(TForm* form)
{
    TScreenGrab grab;
    QWidget* window = form->Widget();
    QScreen* screen = window->screen();
    if (!screen)
        return grab;
    // Grabs from the window's own origin to its width and height, so grab coordinates are window
    // coordinates.
    const QPixmap pixmap = screen->grabWindow(window->winId(), 0, 0, window->width(), window->height());
    if (pixmap.isNull())
        return grab;
    // Converting to RGB32 gives each pixel one fixed layout before FromQColor turns it into a
    // TColor.
    auto image = std::make_shared<QImage>(pixmap.toImage().convertToFormat(QImage::Format_RGB32));
    grab.Width = image->width();
    grab.Height = image->height();
    grab.image = image;
    return grab;
}

String WindowSystemName()
{
    return QGuiApplication::platformName().toStdString();
}
