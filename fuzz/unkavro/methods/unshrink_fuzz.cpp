// Arbitrary bytes as the data of a member for unshrink, under every flag value.
#include "fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    methods_fuzz::FuzzMember m;
    if (!methods_fuzz::split_input(data, size, 1, m)) return 0;
    methods_fuzz::FuzzStream stream(m.data, m.size, m.fill);
    unkavro::unshrink(stream, m.params);
    methods_fuzz::check(stream.flushes() == 1);
    methods_fuzz::check(stream.total() <= m.params.uncompressed_size);
    return 0;
}
