#pragma once

#include <functional>
#include <memory>

#include "Graphics.h"

class QWidget;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimer;
class QImage;
class ImageView;
class TForm;

class TObject {
public:
    virtual ~TObject() = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// A child window of a form. The form owns it; it lives as long as the form.
class TControl : public TObject {
public:
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    QWidget* Widget() const { return widget_; }

protected:
    explicit TControl(QWidget* widget)
        : widget_(widget)
    { }
    QWidget* widget_;
};

class TImage : public TControl {
public:
    explicit TImage(TForm* owner);
    ~TImage() override;

    // The drawing surface: white, of the image's size, made on first use.
    TCanvas* Canvas();
    TMouseEvent OnMouseDown;

private:
    friend class ImageView;
    std::unique_ptr<QImage> picture_;
    std::unique_ptr<TCanvas> canvas_;
};

class TLabel : public TControl {
public:
    explicit TLabel(TForm* owner);
    // Like an auto-sized label, the control takes its caption's size.
    void SetCaption(const String& caption);
    String Caption() const;
    void SetFont(const TFont& font);

private:
    QLabel* label_;
};

class TEdit : public TControl {
public:
    explicit TEdit(TForm* owner);
    void SetText(const String& text);
    // The bytes last set, exactly, until the user edits the box; bytes that
    // are not UTF-8 would not survive the way through the box's own text.
    String Text() const;

private:
    QLineEdit* edit_;
    String bytes_;
};

// A status bar in simple-panel mode: one text across the whole bar.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TForm* owner);
    void SetSimpleText(const String& text);
    String SimpleText() const;

private:
    QStatusBar* bar_;
    String text_;
};

class TTimer : public TObject {
public:
    explicit TTimer(TForm* owner);
    ~TTimer() override;
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetInterval(int milliseconds);
    int Interval() const;
    TNotifyEvent OnTimer;

private:
    std::unique_ptr<QTimer> timer_;
};
