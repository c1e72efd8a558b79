#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/Support.h"
#include "ui/Main.h"

// One main window per test, made in a fresh working directory so that the
// "settings" it reads and writes belong to that test alone.
class WindowFixture : public testing::Test {
protected:
    // Files the window reads at start must be in place before this.
    void Open() { Application->CreateForm(Form1); }

    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }

    ScratchDir scratch_;
};

// What the action wrote on standard error.
template <class Action> std::string StderrOf(Action action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

inline int LineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
