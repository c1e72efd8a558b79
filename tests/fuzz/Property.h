#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a crash to libFuzzer, which then keeps the input as a
// file.
inline void Require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken property: %s\n", property);
    std::abort();
}
