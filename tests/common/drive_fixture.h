// A sandbox that is drive C: and the working directory of the test process, for
// tests that call the library (and so the layer) directly.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/harness/harness.h"

class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DOS_DRIVE_C", box.root().c_str(), 1);
        ASSERT_EQ(::chdir(box.root().c_str()), 0);
    }
    void TearDown() override {
        ::unsetenv("DOS_DRIVE_C");
        ASSERT_EQ(::chdir("/"), 0);
    }

    harness::Sandbox box;
};
