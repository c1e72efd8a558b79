/*
 * Initializes gtest and the application, then runs every test.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/Forms.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!Application->Initialize())
        return 1;
    return RUN_ALL_TESTS();
}
