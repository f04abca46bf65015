// Compresses arbitrary bytes and requires the exact bytes back, and the same stream
// whatever the work areas held from the previous input.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_io.h"
#include "morva/engine/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the search depth and the output block size.
    uint16_t index = static_cast<uint16_t>(1 + (data[0] % 4 == 0 ? 65534 : data[0] * 3));
    uint32_t block = 1u + data[1] * 97u;
    const uint8_t* src = data + 2;
    size_t n = size - 2;
    uint16_t code = 0;
    std::vector<uint8_t> stream = engine_fuzz::compress(src, n, index, block, &code);
    if (n == 0) {
        if (code != morva::RESULT_EMPTY || !stream.empty()) std::abort();
        return 0;
    }
    if (code != morva::RESULT_OK) std::abort();
    // A second run over the same bytes, now with this input's own bytes left behind.
    uint16_t again_code = 0;
    if (engine_fuzz::compress(src, n, index, block, &again_code) != stream) std::abort();
    engine_fuzz::Expanded e = engine_fuzz::expand(stream.data(), stream.size(), 1 + (data[1] & 7) * 1000, data[0]);
    if (e.code != morva::RESULT_OK || e.output.size() != n || std::memcmp(e.output.data(), src, n) != 0) std::abort();
    return 0;
}
