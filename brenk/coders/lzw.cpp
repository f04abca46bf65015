#include "brenk/coders/lzw.h"

#include <cstring>

namespace brenk {

namespace {

constexpr std::uint32_t HASH_MASK = LzwCoder::SLOTS - 1;
constexpr std::uint32_t FIRST_COUNTDOWN = 28;   // codes after the table fills before the first check
constexpr std::uint32_t CHECK_INTERVAL = 178;   // codes between later checks
constexpr std::uint32_t MIN_FULL_RATIO = 688;   // below this a full table is always cleared
constexpr std::uint32_t LARGE_IN_COUNT = 1u << 23;

// A width change to 11, 12 or 13 bits clears when the ratio is below both the
// previous change's ratio and this floor.
constexpr std::uint32_t width_floor(std::uint32_t width) {
    return width == 11 ? 624 : width == 12 ? 768 : 784;
}

}  // namespace

void LzwCoder::empty_dictionary() { std::memset(tags_, 0xFF, sizeof tags_); }

void LzwCoder::start(LzwMode mode, bool is_text, std::uint8_t first, TempOutput& out,
                     const Host& host, std::uint32_t& switch_ratio, CoderWorkAreas::RatioUse& use) {
    out_ = &out;
    host_ = &host;
    switch_ratio_ = &switch_ratio;
    ratio_use_ = &use;
    squash_ = mode == LzwMode::squash;
    is_text_ = is_text;
    max_width_ = squash_ ? 13 : 12;
    code_cap_ = 1u << max_width_;

    empty_dictionary();
    next_code_ = FIRST_CODE;
    code_width_ = 9;
    max_code_ = 511;
    std::memset(group_, 0, sizeof group_);
    group_bits_ = 0;
    out_count_ = 0;
    lzw_size_ = 0;
    in_count_ = 1;
    in_base_ = 0;
    taken_ = 1;
    clear_pending_ = false;
    table_full_seen_ = false;
    countdown_ = FIRST_COUNTDOWN;
    base_ratio_ = 0;
    last_in_ = 0;
    if (!squash_) {
        // Crunched data opens with its maximum code width.
        const std::uint8_t width_byte = 12;
        out_->write(&width_byte, 1);
        out_count_ = 1;
    }
    prefix_ = first;
}

void LzwCoder::compress(const std::uint8_t* in, std::size_t count) {
    std::uint32_t* const tags = tags_;
    const std::uint16_t* const codes = codes_;
    std::uint32_t prefix = prefix_;
    const std::uint32_t base = taken_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t x = in[i];
        const std::uint32_t tag = prefix << 8 | x;
        const std::uint32_t key = tag & 0xFFFF;
        std::uint32_t h = (prefix + key) & HASH_MASK;
        std::uint32_t t = tags[h];
        if (t == tag) {
            prefix = codes[h];
            continue;
        }
        if (t != EMPTY) {
            // One step width for the whole probe, odd so it reaches every slot.
            const std::uint32_t step = ((key + ((t >> 16) << 8) + (prefix >> 8)) & 0x3FFE) + 1;
            do {
                h = (h + step) & HASH_MASK;
                t = tags[h];
            } while (t != tag && t != EMPTY);
            if (t == tag) {
                prefix = codes[h];
                continue;
            }
        }

        // A new string: enter it while there is room, and write its prefix.
        taken_ = base + static_cast<std::uint32_t>(i) + 1;
        const bool entered = next_code_ < code_cap_;
        if (entered) {
            tags[h] = tag;
            codes_[h] = static_cast<std::uint16_t>(next_code_);
        }
        put_code(prefix);
        prefix = x;
        if (next_code_ > max_code_) change_width(false);
        if (entered) {
            ++next_code_;
        } else if (--countdown_ == 0) {
            full_table_check();
        }
    }
    taken_ = base + static_cast<std::uint32_t>(count);
    prefix_ = prefix;
}

std::uint32_t LzwCoder::finish() {
    put_code(prefix_);
    // The final code may still complete the width, as any code does; the
    // group is then padded like at any width change, and nothing remains.
    if (next_code_ > max_code_) change_width(true);
    const std::size_t rest = (group_bits_ + 7) / 8;
    if (rest > 0) write_group(rest);
    lzw_size_ += out_count_;
    return lzw_size_;
}

void LzwCoder::put_code(std::uint32_t code) {
    const std::uint32_t bit = group_bits_;
    std::uint8_t* g = group_ + (bit >> 3);
    const std::uint32_t v = code << (bit & 7);
    g[0] = static_cast<std::uint8_t>(g[0] | v);
    g[1] = static_cast<std::uint8_t>(g[1] | v >> 8);
    g[2] = static_cast<std::uint8_t>(g[2] | v >> 16);
    group_bits_ = bit + code_width_;
    if (group_bits_ == 8 * code_width_) {
        write_group(code_width_);
        in_count_ = 1 + taken_ - in_base_;
    }
}

void LzwCoder::write_group(std::size_t bytes) {
    out_->write(group_, bytes);
    out_count_ += static_cast<std::uint32_t>(bytes);
    std::memset(group_, 0, sizeof group_);
    group_bits_ = 0;
}

void LzwCoder::change_width(bool final_code) {
    // A reader starts a new group at every width change: pad to the full group.
    if (group_bits_ > 0) write_group(code_width_);
    if (clear_pending_) {
        code_width_ = 9;
        max_code_ = 511;
        clear_pending_ = false;
        return;
    }
    ++code_width_;
    // At the maximum width max_code lies past the last code, so the width
    // never grows again.
    max_code_ = code_width_ == max_width_ ? 1u << code_width_ : (1u << code_width_) - 1;
    if (is_text_ || final_code) return;

    const std::uint32_t r = ratio();
    if (code_width_ > 10 && r < width_floor(code_width_) && below_switch_ratio(r)) {
        clear();
        // The increment of the step that follows brings it back to FIRST_CODE.
        --next_code_;
    }
    set_switch_ratio(r);
}

bool LzwCoder::below_switch_ratio(std::uint32_t r) {
    const bool below = r < *switch_ratio_;
    CoderWorkAreas::RatioUse& use = *ratio_use_;
    if (!use.set) {
        // Until this file sets the value, it is the one the file came with.
        if (below && r + 1 > use.low) use.low = r + 1;
        if (!below && r < use.high) use.high = r;
    }
    return below;
}

void LzwCoder::set_switch_ratio(std::uint32_t r) {
    *switch_ratio_ = r;
    ratio_use_->set = true;
}

void LzwCoder::clear() {
    if (squash_) {
        lzw_size_ += out_count_;
        out_count_ = 0;
        in_count_ = 0;
        in_base_ = 1 + taken_;
    }
    table_full_seen_ = false;
    countdown_ = FIRST_COUNTDOWN;
    empty_dictionary();
    next_code_ = FIRST_CODE;
    clear_pending_ = true;
    // The clear code goes out at the width in use; the group holding it is
    // padded at once and the next code starts a new group at 9 bits.
    put_code(CLEAR_CODE);
    change_width(false);
}

void LzwCoder::full_table_check() {
    const std::uint32_t r = ratio();
    countdown_ = CHECK_INTERVAL;
    if (!table_full_seen_) {
        base_ratio_ = r;
        last_in_ = 0;
    }
    const bool too_soon = in_count_ - last_in_ < (r + 7) / 2 && !host_->near_end();
    if (too_soon || r < MIN_FULL_RATIO || r + 1 < base_ratio_ || below_switch_ratio(r)) {
        clear();
    } else {
        table_full_seen_ = true;
        last_in_ = in_count_;
    }
}

std::uint32_t LzwCoder::ratio() const {
    if (in_count_ >= LARGE_IN_COUNT) {
        const std::uint32_t d = out_count_ / 512;
        return d == 0 ? 0xFFFFFFFFu : in_count_ / d;
    }
    return out_count_ == 0 ? 0xFFFFFFFFu : in_count_ * 512 / out_count_;
}

}  // namespace brenk
