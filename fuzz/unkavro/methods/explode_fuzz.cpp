// Arbitrary bytes as the data of a member for explode, under every flag value (bits 1 and 2 choose window and trees).
#include "fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    methods_fuzz::FuzzMember m;
    if (!methods_fuzz::split_input(data, size, 6, m)) return 0;
    methods_fuzz::FuzzStream stream(m.data, m.size, m.fill);
    unkavro::explode(stream, m.params);
    methods_fuzz::check(stream.flushes() == 1);
    methods_fuzz::check(stream.total() <= m.params.uncompressed_size);
    return 0;
}
