// Unshrink: dynamic LZW with codes of 9 to 13 bits and partial clearing.
//
// Code 256 is a control code: 256,1 makes codes one bit wider, 256,2 frees every
// code that is no other code's prefix. After a partial clear new codes take the
// lowest free slot instead of the next one. Strings are built backwards on a stack
// from their last character and copied out forwards. Damaged data cannot leave the
// tables: codes are at most 13 bits wide, and prefix chains are cut after 8,192
// steps, so cycles made by hostile data end there.
#include <cstdint>
#include <memory>

#include "unkavro/methods/bit_reader.h"
#include "unkavro/methods/member_io.h"

namespace unkavro {
namespace {

constexpr uint32_t CODE_COUNT = 8192;
constexpr uint32_t CONTROL_CODE = 256;
constexpr uint32_t FIRST_FREE = 257;
constexpr unsigned MIN_BITS = 9;
constexpr unsigned MAX_BITS = 13;
constexpr uint32_t CHAIN_LIMIT = 8192;
// Two characters can be pushed before the chain walk starts.
constexpr uint32_t STACK_SIZE = CHAIN_LIMIT + 2;

struct ShrinkTable {
    uint16_t prefix_code[CODE_COUNT];
    uint8_t suffix_char[CODE_COUNT];
    uint8_t in_use[CODE_COUNT];
    uint8_t stack[STACK_SIZE];
};

// Collects output in blocks of the staging size, passing full blocks on.
class ShrinkOutput {
public:
    explicit ShrinkOutput(MemberStream& io) : io_(io) {}

    void put(uint8_t c) {
        buf_[count_++] = c;
        if (count_ == STAGING_SIZE) pass_on();
    }
    void put(const uint8_t* bytes, uint32_t n) {
        while (n != 0) {
            uint32_t room = STAGING_SIZE - count_;
            uint32_t step = n < room ? n : room;
            for (uint32_t i = 0; i < step; ++i) buf_[count_ + i] = bytes[i];
            count_ += step;
            bytes += step;
            n -= step;
            if (count_ == STAGING_SIZE) pass_on();
        }
    }
    void finish() {
        if (count_ != 0) pass_on();
        io_.flush_output();
    }

private:
    void pass_on() {
        io_.put_output(buf_, count_);
        count_ = 0;
    }

    MemberStream& io_;
    uint8_t buf_[STAGING_SIZE];
    uint32_t count_ = 0;
};

class Unshrinker {
public:
    explicit Unshrinker(MemberStream& io) : bits_(io), out_(io), t_(std::make_unique<ShrinkTable>()) {}

    void run() {
        uint32_t code;
        if (!read_code(code)) return;
        out_.put(static_cast<uint8_t>(code));
        old_code_ = code;
        first_char_ = static_cast<uint8_t>(code);

        for (;;) {
            uint32_t k;
            if (!read_code(k)) return;
            if (k == CONTROL_CODE) {
                uint32_t s;
                if (!read_code(s)) return;
                if (s == 1) {
                    // Wider than 13 bits would leave the tables: end the data.
                    if (code_bits_ == MAX_BITS) return;
                    ++code_bits_;
                } else if (s == 2) {
                    partial_clear();
                } else {
                    return;
                }
                continue;
            }
            uint8_t remember;
            if (k < CONTROL_CODE) {
                remember = static_cast<uint8_t>(k);
                out_.put(remember);
                first_char_ = remember;
            } else if (!write_string(k, remember)) {
                continue;  // undefined code with an undefined prefix: ignored
            }
            if (!define(k, remember)) return;
        }
    }

    void finish() { out_.finish(); }

private:
    bool read_code(uint32_t& code) {
        bits_.refill();
        if (bits_.bits() < static_cast<int>(code_bits_)) return false;
        code = bits_.take(code_bits_);
        return true;
    }

    // Writes the string of code k (>= 257). Returns false when k is to be ignored.
    bool write_string(uint32_t k, uint8_t& remember) {
        ShrinkTable& t = *t_;
        uint32_t sp = STACK_SIZE;
        uint32_t x;
        if (t.in_use[k]) {
            t.stack[--sp] = t.suffix_char[k];
            x = t.prefix_code[k];
        } else {
            x = k;  // k is the code being defined now
        }
        if (x >= CONTROL_CODE && !t.in_use[x]) {
            // The code being defined now: the old string plus its first character.
            t.stack[--sp] = first_char_;
            x = old_code_;
            if (x >= CONTROL_CODE && !t.in_use[x]) return false;
        }
        for (uint32_t steps = 0; x >= CONTROL_CODE && steps < CHAIN_LIMIT; ++steps) {
            t.stack[--sp] = t.suffix_char[x];
            x = t.prefix_code[x];
        }
        const uint8_t first = static_cast<uint8_t>(x);
        out_.put(first);
        out_.put(t.stack + sp, STACK_SIZE - sp);
        first_char_ = first;
        remember = first;
        return true;
    }

    // Defines the next code after k has been written; false when the codes are used up.
    bool define(uint32_t k, uint8_t remember) {
        ShrinkTable& t = *t_;
        uint32_t n = free_position_;
        if (after_clear_) {
            while (n < CODE_COUNT && t.in_use[n]) ++n;
        }
        if (n >= CODE_COUNT) return false;
        t.in_use[n] = 1;
        t.suffix_char[n] = remember;
        t.prefix_code[n] = static_cast<uint16_t>(old_code_);
        free_position_ = n + 1;
        old_code_ = k;
        return true;
    }

    // Frees the leaves: codes that are no code's prefix. Prefixes and suffixes stay.
    void partial_clear() {
        ShrinkTable& t = *t_;
        if (free_position_ > high_water_) high_water_ = free_position_;
        free_position_ = FIRST_FREE;
        for (uint32_t y = FIRST_FREE; y < high_water_; ++y) t.in_use[y] = 0;
        for (uint32_t y = FIRST_FREE; y < high_water_; ++y) t.in_use[t.prefix_code[y]] = 1;
        after_clear_ = true;
    }

    BitReader bits_;
    ShrinkOutput out_;
    std::unique_ptr<ShrinkTable> t_;
    unsigned code_bits_ = MIN_BITS;
    uint32_t free_position_ = FIRST_FREE;
    uint32_t high_water_ = FIRST_FREE;
    bool after_clear_ = false;
    uint32_t old_code_ = 0;
    uint8_t first_char_ = 0;
};

}  // namespace

void unshrink(MemberStream& io, const MethodParams& params) {
    io.announce(MemberAction::unshrinking);
    io.begin_input(params.compressed_size, params.uncompressed_size);
    auto decoder = std::make_unique<Unshrinker>(io);
    decoder->run();
    decoder->finish();
}

}  // namespace unkavro
