/*
 * Wraps Qt widgets as form-owned controls. Each control makes its widget as a child of the owner
 * form's window and keeps it in widget_, through which all bounds are read and set. TImage draws
 * on a white picture made on first use, which ImageView paints 1:1; ImageView also turns mouse
 * presses into OnMouseDown calls. TEdit and TStatusBar keep the last string set so that it reads
 * back unchanged, and TTimer passes Qt's timeout on to OnTimer.
 */
#include "Controls.h"

#include <limits>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include "Forms.h"
#include "QtBridge.h"

// Shows an image's picture 1:1 at its top-left corner and reports presses.
class ImageView : public QWidget {
public:
    ImageView(QWidget* parent, TImage& owner)
        : QWidget(parent)
        , owner_(owner)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Until Canvas() is first called there is no picture, so nothing is drawn and the widget's
        // own background shows.
        if (!owner_.picture_)
            return;
        QPainter painter(this);
        painter.drawImage(0, 0, *owner_.picture_);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!owner_.OnMouseDown)
            return;
        // Any button other than right or middle, a side button for example, is reported as left.
        TMouseButton button = TMouseButton::mbLeft;
        if (event->button() == Qt::RightButton)
            button = TMouseButton::mbRight;
        else if (event->button() == Qt::MiddleButton)
            button = TMouseButton::mbMiddle;
        const Qt::KeyboardModifiers keys = event->modifiers();
        const TShiftState shift { bool(keys & Qt::ShiftModifier), bool(keys & Qt::ControlModifier),
            bool(keys & Qt::AltModifier) };
        // The position is fractional; toPoint rounds it to a pixel relative to this widget, the
        // same coordinates the picture uses.
        const QPoint at = event->position().toPoint();
        owner_.OnMouseDown(&owner_, button, shift, at.x(), at.y());
    }

private:
    TImage& owner_;
};

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

int TControl::Left() const
{
    return widget_->x();
}
int TControl::Top() const
{
    return widget_->y();
}
int TControl::Width() const
{
    return widget_->width();
}
int TControl::Height() const
{
    return widget_->height();
}

TImage::TImage(TForm* owner)
    : TControl(nullptr)
{
    // The view holds a reference to this image, so it is made here and put in widget_ after the
    // base is built; as a Qt child of the form's window it is deleted with that window.
    widget_ = new ImageView(owner->Widget(), *this);
    widget_->setFocusPolicy(Qt::NoFocus);
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas()
{
    if (!canvas_) {
        // The picture takes the control's size at the first call and keeps it: a 200x100 image
        // gives a 200x100 picture, and a later SetBounds does not resize it.
        picture_ = std::make_unique<QImage>(Width(), Height(), QImage::Format_RGB32);
        picture_->fill(Qt::white);
        canvas_ = std::make_unique<TCanvas>(*picture_, *widget_);
    }
    return canvas_.get();
}

TLabel::TLabel(TForm* owner)
    : TControl(new QLabel(owner->Widget()))
    , label_(static_cast<QLabel*>(widget_))
{
    label_->setFocusPolicy(Qt::NoFocus);
}

void TLabel::SetCaption(const String& caption)
{
    label_->setText(QString::fromStdString(caption));
    label_->adjustSize();
}

String TLabel::Caption() const
{
    return label_->text().toStdString();
}

void TLabel::SetFont(const TFont& font)
{
    label_->setFont(ToQFont(font));
    // A new font changes the text's extent, so the label is sized again.
    label_->adjustSize();
}

TEdit::TEdit(TForm* owner)
    : TControl(new QLineEdit(owner->Widget()))
    , edit_(static_cast<QLineEdit*>(widget_))
{
    // QLineEdit cuts text at 32767 characters by default; this lifts that limit so long strings
    // survive SetText.
    edit_->setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::SetText(const String& text)
{
    bytes_ = text;
    edit_->setText(QString::fromStdString(text));
}

String TEdit::Text() const
{
    // setText clears the modified flag and only user edits set it, so text from SetText reads back
    // as bytes_; after the user types, the box's own text is returned as UTF-8.
    return edit_->isModified() ? edit_->text().toStdString() : bytes_;
}

TStatusBar::TStatusBar(TForm* owner)
    : TControl(new QStatusBar(owner->Widget()))
    , bar_(static_cast<QStatusBar*>(widget_))
{
    bar_->setSizeGripEnabled(false);
    bar_->setFocusPolicy(Qt::NoFocus);
}

void TStatusBar::SetSimpleText(const String& text)
{
    // SimpleText returns this copy, the string exactly as set, not text read back from the bar.
    text_ = text;
    bar_->showMessage(QString::fromStdString(text));
}

String TStatusBar::SimpleText() const
{
    return text_;
}

TTimer::TTimer(TForm*)
    : timer_(std::make_unique<QTimer>())
{
    // The connection ends when timer_ is destroyed, and this object owns timer_, so the captured
    // this cannot outlive it.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (OnTimer)
            OnTimer(this);
    });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
    // start() on a running timer restarts it, so enabling again starts the countdown over.
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

bool TTimer::Enabled() const
{
    return timer_->isActive();
}

void TTimer::SetInterval(int milliseconds)
{
    timer_->setInterval(milliseconds);
}

int TTimer::Interval() const
{
    return timer_->interval();
}
