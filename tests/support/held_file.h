// A file held open through the DOS layer while the object lives, the way a run
// holds its archive or its work file. A test takes the place of one run at a
// known point with it and starts another run against it, so the two meet for
// certain.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dos/files.h"

namespace test_support {

class HeldFile {
public:
    enum class How { open, create_new };
    // An existing file opened with `mode` (access and sharing bits), or a new
    // file created (it must not exist) with `mode` as its sharing mode.
    HeldFile(const std::string& host_path, uint8_t mode, How how = How::open) {
        const dos::Result<dos::Handle> held = how == How::open ? dos::open_file(host_path.c_str(), mode)
                                                               : dos::create_new_file(host_path.c_str(), 0, mode);
        EXPECT_TRUE(held.ok()) << host_path << ": DOS error " << held.error;
        if (held.ok()) handle_ = held.value;
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    void release() {
        if (handle_ != 0) dos::close_file(handle_);
        handle_ = 0;
    }

private:
    dos::Handle handle_ = 0;
};

}  // namespace test_support
