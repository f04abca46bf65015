// Splits a fuzz input into settings and file data, and checks results.
//
// The first four bytes choose the settings (flags and the seed of the chunk
// sizes); the rest is the file. Chunk sizes come from a small generator, so
// one input is cut the same way every time it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brenk/coders/packer.h"

namespace coders_fuzz {

struct Input {
    std::uint8_t flags = 0;
    std::uint32_t seed = 1;
    std::string data;

    // The next piece length, 1 to max.
    std::size_t next_piece(std::size_t max) {
        seed = seed * 1103515245u + 12345u;
        // Mostly short pieces, now and then a long one.
        const std::size_t limit = (seed >> 28) < 3 ? max : 64;
        return 1 + (seed >> 8) % (limit < max ? limit : max);
    }
};

inline bool split(const std::uint8_t* bytes, std::size_t size, Input& in) {
    if (size < 4) return false;
    in.flags = bytes[0];
    in.seed = bytes[1] | bytes[2] << 8 | bytes[3] << 16;
    in.data.assign(reinterpret_cast<const char*>(bytes + 4), size - 4);
    return true;
}

inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

// Packs a whole file in one go (counts cleared first) and returns the stream.
inline std::string pack_all(brenk::Packer& packer, const std::string& file) {
    packer.reset();
    packer.clear_counts();
    std::string packed;
    std::uint8_t chunk[brenk::CHUNK_ROOM];
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    for (std::size_t at = 0; at < file.size();) {
        std::size_t taken = 0;
        packed.append(reinterpret_cast<const char*>(chunk), packer.pack(data + at, file.size() - at, chunk, &taken));
        at += taken;
    }
    std::uint8_t tail[2];
    packed.append(reinterpret_cast<const char*>(tail), packer.close(tail));
    return packed;
}

}  // namespace coders_fuzz
