// A sandbox that is drive C: and the working directory of this test process, for
// tests that call the layer's services directly.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "dos/files.h"
#include "tests/harness/harness.h"

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DOS_DRIVE_C", box.root().c_str(), 1);
        ASSERT_EQ(::chdir(box.root().c_str()), 0);
    }
    void TearDown() override {
        ::unsetenv("DOS_DRIVE_C");
        ::unsetenv("DOS_XATTRS");
        ASSERT_EQ(::chdir("/"), 0);
    }

    // The whole content of a DOS file, or "<error N>".
    static std::string slurp(const char* path) {
        const dos::Result<dos::Handle> file = dos::open_file(path, dos::ACCESS_READ);
        if (!file.ok()) return "<error " + std::to_string(file.error) + ">";
        std::string text;
        char buffer[512];
        for (;;) {
            const dos::Result<uint32_t> got = dos::read_file(file.value, buffer, sizeof buffer);
            if (!got.ok() || got.value == 0) break;
            text.append(buffer, got.value);
        }
        dos::close_file(file.value);
        return text;
    }

    static void write_dos(const char* path, const std::string& bytes) {
        const dos::Result<dos::Handle> file = dos::create_file(path, 0);
        ASSERT_TRUE(file.ok()) << path << " error " << file.error;
        EXPECT_EQ(dos::write_file(file.value, bytes.data(), static_cast<uint32_t>(bytes.size())).value,
                  bytes.size());
        EXPECT_EQ(dos::close_file(file.value), dos::ERROR_NONE);
    }

    harness::Sandbox box;
};
