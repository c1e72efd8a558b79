/*
 * Maps forms onto top-level Qt windows and runs the application's message loop by hand. Closing a
 * form, from the title bar or Close(), reaches CloseRequested through FormWindow. CloseRequested
 * consults OnCloseQuery and OnClose and, for the main form, calls Terminate. Run calls
 * HandleMessage until terminated_ is set, and Terminate wakes the dispatcher so that a blocked
 * wait returns. Initialize must succeed before any form is made, and the first form passed to
 * Created becomes the main form.
 */
#include "Forms.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPalette>
#include <QWidget>

#include "QtBridge.h"

namespace {

TApplication application;

// While the connection to the display is opened, Qt's complaints are replaced
// by one sentence, and a failure ends the program plainly instead of aborting.
void QuietStartup(QtMsgType type, const QMessageLogContext&, const QString&)
{
    // Other messages are dropped while the display is opened.
    if (type != QtFatalMsg)
        return;
    std::fprintf(stderr,
        "tavlon: cannot open the window on display \"%s\"; start it from a desktop session "
        "or under xvfb-run.\n",
        qgetenv("DISPLAY").constData());
    std::fflush(stderr);
    _exit(1);
}

} // namespace

TApplication* Application = &application;

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& owner)
        : QWidget(nullptr,
            Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
        , owner_(owner)
    { }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (owner_.CloseRequested())
            event->accept();
        else
            event->ignore();
    }

private:
    TForm& owner_;
};

TForm::TForm()
    : window_(new FormWindow(*this))
{
    // Closing a window never quits Qt by itself; only CloseRequested ends the application, through
    // Terminate.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
}

TForm::~TForm()
{
    if (Application->MainForm() == this)
        Application->ResetMainForm();
    // Components are destroyed first, while the window and the child widgets they point at still
    // exist; deleting the window then deletes those widgets.
    components_.clear();
    delete window_;
}

void TForm::SetCaption(const String& caption)
{
    window_->setWindowTitle(QString::fromStdString(caption));
}

String TForm::Caption() const
{
    return window_->windowTitle().toStdString();
}

void TForm::SetBounds(int left, int top, int clientWidth, int clientHeight)
{
    // A fixed size equal to the client area means width() and height() report it exactly:
    // SetBounds(10, 20, 640, 480) gives ClientWidth 640.
    window_->setFixedSize(clientWidth, clientHeight);
    window_->move(left, top);
}

int TForm::ClientWidth() const
{
    return window_->width();
}

int TForm::ClientHeight() const
{
    return window_->height();
}

void TForm::SetColor(TColor color)
{
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    window_->setPalette(palette);
    // Without auto-fill the palette's window colour is not painted.
    window_->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font)
{
    window_->setFont(ToQFont(font));
}

void TForm::Show()
{
    window_->show();
}

void TForm::Close()
{
    window_->close();
}

bool TForm::Visible() const
{
    return window_->isVisible();
}

QWidget* TForm::Widget() const
{
    return window_;
}

// The query may refuse; otherwise the close handler runs and, for the main
// form, the application ends once the message loop sees it.
bool TForm::CloseRequested()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return false;
    // Each action except caNone lets the close go ahead; the window is then hidden, not deleted.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return false;
    if (Application->MainForm() == this)
        Application->Terminate();
    return true;
}

bool TApplication::Initialize()
{
    // A second call does nothing and succeeds.
    if (QApplication::instance())
        return true;
    // A named platform, such as offscreen, lets Qt start without any display variable.
    const bool named = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!named && !display) {
        std::fprintf(stderr,
            "tavlon: no display to open the window on (DISPLAY is not set); "
            "start it from a desktop session or under xvfb-run.\n");
        return false;
    }
    // These are static because Qt keeps referring to argc and argv for the whole life of the
    // application.
    static int argc = 1;
    static char name[] = "tavlon";
    static char* argv[] = { name, nullptr };
    // The quiet handler covers only the construction and is swapped out again at once.
    const QtMessageHandler previous = qInstallMessageHandler(QuietStartup);
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    app->setQuitOnLastWindowClosed(false);
    return true;
}

void TApplication::Created(TForm* form)
{
    // Only the first form, or the first after ResetMainForm, becomes main; clearing terminated_
    // then lets a new Run loop again.
    if (!mainForm_) {
        mainForm_ = form;
        terminated_ = false;
    }
    if (form->OnCreate)
        form->OnCreate(form);
}

void TApplication::ResetMainForm()
{
    mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    running_ = true;
    // HandleMessage blocks until a message arrives, so Terminate must wake the dispatcher or this
    // loop would not see the flag.
    while (!terminated_)
        HandleMessage();
    running_ = false;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void TApplication::ShowException(const Exception& error)
{
    std::fprintf(stderr, "tavlon: %s\n", error.Message.c_str());
    QMessageBox::critical(mainForm_ ? mainForm_->Widget() : nullptr, "tavlon", QString::fromStdString(error.Message));
}

void TApplication::HandleException(TObject*)
{
    try {
        // Rethrows the exception being handled; with none being handled this would call
        // std::terminate.
        throw;
    } catch (const Exception& error) {
        ShowException(error);
    } catch (const std::exception& error) {
        ShowException(Exception(error.what()));
    } catch (...) {
        ShowException(Exception(""));
    }
}
