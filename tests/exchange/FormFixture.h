#pragma once

#include "support/WindowFixture.h"

// A fresh working directory holding the referee's window, its match timer
// off so that only the test drives it.
class FormTest : public WindowFixture {
protected:
    void SetUp() override
    {
        Open();
        Form1->Timer1->SetEnabled(false);
    }
};
