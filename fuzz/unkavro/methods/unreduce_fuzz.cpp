// Arbitrary bytes as the data of a member for unreduce, with every factor.
#include "fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    methods_fuzz::FuzzMember m;
    if (!methods_fuzz::split_input(data, size, 2, m)) return 0;
    m.params.method = static_cast<uint16_t>(2 + (m.params.flags & 3));  // factors 1 to 4
    methods_fuzz::FuzzStream stream(m.data, m.size, m.fill);
    unkavro::unreduce(stream, m.params);
    methods_fuzz::check(stream.flushes() == 1);
    methods_fuzz::check(stream.total() <= m.params.uncompressed_size);
    return 0;
}
