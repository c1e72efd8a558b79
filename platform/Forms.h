#pragma once

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Controls.h"

class QWidget;
class FormWindow;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class Exception : public std::exception {
public:
    explicit Exception(String message)
        : Message(std::move(message))
    { }
    const char* what() const noexcept override { return Message.c_str(); }
    String Message;
};

// A top-level window of fixed size with the usual form events. Controls are
// made with the form as owner and die with it.
class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    void SetCaption(const String& caption);
    String Caption() const;
    // Places the window and fixes its client area; it cannot be resized or
    // maximised.
    void SetBounds(int left, int top, int clientWidth, int clientHeight);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetColor(TColor color);
    void SetFont(const TFont& font);
    void Show();
    // Asks to close, as the title bar's close button does.
    void Close();
    bool Visible() const;
    QWidget* Widget() const;

    // Makes a control or timer owned by this form.
    template <class Component> Component* Add()
    {
        auto* component = new Component(this);
        components_.emplace_back(component);
        return component;
    }

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

private:
    friend class FormWindow;
    bool CloseRequested();
    FormWindow* window_;
    std::vector<std::unique_ptr<TObject>> components_;
};

class TApplication : public TObject {
public:
    // Opens the connection to the display. False, with the reason on standard
    // error, when there is no display to open a window on.
    bool Initialize();

    // Makes a form and stores it in the given reference before its constructor
    // runs; the first one becomes the main form. OnCreate follows the
    // constructor.
    template <class Form> void CreateForm(Form*& reference)
    {
        void* memory = ::operator new(sizeof(Form));
        reference = static_cast<Form*>(memory);
        try {
            new (memory) Form();
        } catch (...) {
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        Created(reference);
    }

    // Shows the main form and handles messages until it is closed.
    void Run();
    // Ends the application as closing the main form does when the session
    // ends under it. SIGTERM, SIGHUP and SIGINT close the main form through the
    // message loop. A display that goes away is different: the window system
    // ends the process on the spot, from inside the message loop. Then
    // OnDisplayLost runs, with no window or message usable any more, and the
    // process exits with the status it gives.
    void CloseOnEndOfSession();
    std::function<int()> OnDisplayLost;
    // Handles every waiting message, then returns without blocking.
    void ProcessMessages();
    // Waits for the next message and handles it with any others waiting.
    void HandleMessage();
    void Terminate();
    TForm* MainForm() const { return mainForm_; }
    // Forgets the main form so that another can take its place (for tests
    // that make one window after another).
    void ResetMainForm();
    void ShowException(const Exception& error);
    // Shows the exception being handled: an Exception as it is, another
    // standard exception by its message, anything else with an empty one.
    // Only inside a catch.
    void HandleException(TObject* Sender);

private:
    void Created(TForm* form);
    friend void EndOfProcess();
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication* Application;
