#pragma once

#include <chrono>

#include "platform/Forms.h"

template <class Condition> bool PumpUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpFor(5);
    }
    return true;
}
