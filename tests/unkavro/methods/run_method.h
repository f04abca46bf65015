// Runs one method over a compressed byte string in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "memory_stream.h"
#include "unkavro/methods/member_io.h"

namespace methods_test {

struct Member {
    uint16_t method = 1;
    uint16_t flags = 0;
    std::vector<uint8_t> data;
    uint32_t uncompressed_size = 0;
};

// Methods 2 to 5 are reduce factors 1 to 4; any other value but 1 goes to explode. The returned
// stream carries the output and the record of calls for the test to check.
inline MemoryStream run_method(const Member& m, uint16_t fill_size = unkavro::STAGING_SIZE) {
    MemoryStream s(m.data, fill_size);
    const unkavro::MethodParams p{m.method, m.flags, static_cast<uint32_t>(m.data.size()), m.uncompressed_size};
    if (m.method == 1) {
        unkavro::unshrink(s, p);
    } else if (m.method >= 2 && m.method <= 5) {
        unkavro::unreduce(s, p);
    } else {
        unkavro::explode(s, p);
    }
    return s;
}

// Stops at the first zero byte, so the text cannot hold one.
inline std::vector<uint8_t> bytes_of(const char* text) {
    std::vector<uint8_t> v;
    for (const char* p = text; *p != 0; ++p) v.push_back(static_cast<uint8_t>(*p));
    return v;
}

}  // namespace methods_test
