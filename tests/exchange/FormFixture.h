#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/Support.h"
#include "ui/Main.h"

// A fresh working directory holding the referee's window, its match timer
// off so that only the test drives it.
class FormTest : public testing::Test {
protected:
    void SetUp() override
    {
        Application->CreateForm(Form1);
        Form1->Timer1->SetEnabled(false);
    }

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
