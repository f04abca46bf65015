// Shrinking (LZW, 9 to 13 bits, partial clearing) for test archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zipfix {

struct ShrinkOptions {
    // A partial clear after this many new codes since the last one; 0 clears only
    // when the codes are about to run out.
    uint32_t clear_interval = 0;
    // Let a planned clear come while freed codes are still unused. Their old
    // prefix links then keep other codes defined through the clear, which not
    // every reader does; by default a planned clear waits until no code below the
    // highest one reached is free.
    bool clear_with_free_codes = false;
};

struct ShrinkStats {
    uint32_t width_steps = 0;
    uint32_t partial_clears = 0;
    uint32_t reused_codes = 0;  // codes defined below the highest code reached before
    uint32_t own_string_codes = 0;  // codes sent while they were being defined
};

std::vector<uint8_t> shrink(const std::vector<uint8_t>& data, const ShrinkOptions& options = {},
                            ShrinkStats* stats = nullptr);

}  // namespace zipfix
