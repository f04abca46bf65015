// The encoder keeps the reader's view of the code table: which codes are in use,
// their prefix and last character, where the next code goes. A reader defines a
// code one step late (when it sees the code after), so the string that the encoder
// would add now is held as "pending" and goes into the code the reader will pick.
// A partial clear is sent only right after a single-character code, so that the
// pending string never hangs from a code the clear has just freed.
#include "shrink_encoder.h"

#include <unordered_map>

#include "bit_writer.h"

namespace zipfix {
namespace {

constexpr uint32_t TABLE = 8192;
constexpr uint32_t FIRST = 257;

class Shrinker {
public:
    Shrinker(const ShrinkOptions& o, ShrinkStats& s) : options_(o), stats_(s) {}

    std::vector<uint8_t> run(const std::vector<uint8_t>& data) {
        if (data.empty()) return {};
        send(data[0]);
        uint32_t old = data[0];
        size_t pos = 1;
        bool clear_due = false;
        uint32_t since_clear = 0;
        while (pos < data.size()) {
            if (clear_due) {
                send(256);
                send(2);
                partial_clear();
                clear_due = false;
                since_clear = 0;
            }
            const uint32_t n = next_code();
            // After n, will there be a code for the step after this one?
            uint32_t after = n + 1;
            if (after_clear_)
                while (after < TABLE && in_use_[after]) ++after;
            const bool planned = options_.clear_interval != 0 && since_clear + 1 >= options_.clear_interval &&
                                 (options_.clear_with_free_codes || after >= high_water_);
            const bool literal_only = after >= TABLE || planned;

            // Longest string at pos, the pending one (old + data[pos]) included.
            uint32_t code = data[pos];
            size_t len = 1;
            while (!literal_only && pos + len < data.size()) {
                const uint8_t c = data[pos + len];
                uint32_t child;
                auto it = children_.find(key(code, c));
                if (it != children_.end()) {
                    child = it->second;
                } else if (code == old && c == data[pos]) {
                    child = n;  // the pending string
                } else {
                    break;
                }
                code = child;
                ++len;
            }
            if (code == n) ++stats_.own_string_codes;
            send(code);
            define(n, old, data[pos]);
            old = code;
            pos += len;
            ++since_clear;
            if (literal_only) clear_due = true;
        }
        return writer_.take();
    }

private:
    static uint32_t key(uint32_t prefix, uint8_t c) { return (prefix << 8) | c; }

    void send(uint32_t code) {
        while (code >= (1u << bits_)) {
            writer_.put(256, bits_);
            writer_.put(1, bits_);
            ++bits_;
            ++stats_.width_steps;
        }
        writer_.put(code, bits_);
    }

    uint32_t next_code() const {
        uint32_t n = free_;
        if (after_clear_)
            while (n < TABLE && in_use_[n]) ++n;
        return n;
    }

    void define(uint32_t n, uint32_t prefix, uint8_t c) {
        if (n < highest_) ++stats_.reused_codes;
        in_use_[n] = 1;
        prefix_[n] = static_cast<uint16_t>(prefix);
        suffix_[n] = c;
        children_.emplace(key(prefix, c), n);  // an existing equal string keeps its code
        free_ = n + 1;
        if (free_ > highest_) highest_ = free_;
    }

    void partial_clear() {
        ++stats_.partial_clears;
        if (free_ > high_water_) high_water_ = free_;
        free_ = FIRST;
        std::vector<uint8_t> kept(TABLE, 0);
        for (uint32_t y = FIRST; y < high_water_; ++y) kept[prefix_[y]] = 1;
        for (uint32_t y = FIRST; y < high_water_; ++y) {
            if (in_use_[y] && !kept[y]) {
                auto it = children_.find(key(prefix_[y], suffix_[y]));
                if (it != children_.end() && it->second == y) children_.erase(it);
            }
            in_use_[y] = kept[y];
        }
        after_clear_ = true;
    }

    const ShrinkOptions& options_;
    ShrinkStats& stats_;
    BitWriter writer_;
    uint32_t bits_ = 9;
    uint32_t free_ = FIRST;
    uint32_t high_water_ = FIRST;
    uint32_t highest_ = FIRST;
    bool after_clear_ = false;
    std::vector<uint8_t> in_use_ = std::vector<uint8_t>(TABLE, 0);
    std::vector<uint16_t> prefix_ = std::vector<uint16_t>(TABLE, 0);
    std::vector<uint8_t> suffix_ = std::vector<uint8_t>(TABLE, 0);
    std::unordered_map<uint32_t, uint32_t> children_;
};

}  // namespace

std::vector<uint8_t> shrink(const std::vector<uint8_t>& data, const ShrinkOptions& options, ShrinkStats* stats) {
    ShrinkStats local;
    Shrinker s(options, stats != nullptr ? *stats : local);
    return s.run(data);
}

}  // namespace zipfix
