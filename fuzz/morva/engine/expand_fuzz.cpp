// expand_stream over arbitrary bytes: any result is fine, but the decoder must stay
// inside its tables, window and input, and must end.
#include <cstdlib>

#include "fuzz_io.h"
#include "morva/engine/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the input piece size and what the work areas held before.
    uint32_t piece = 1u + (data[0] & 0x0F) * (data[0] & 0x80 ? 1024u : 3u);
    engine_fuzz::Expanded e = engine_fuzz::expand(data + 1, size - 1, piece, static_cast<uint8_t>(data[0] * 37));
    if (e.code != morva::RESULT_OK && e.code != morva::RESULT_DAMAGED) std::abort();
    return 0;
}
