// ARC archives: entry headers (the long form and the oldest stored form, with up
// to 128 stray bytes passed over in front of a header), the comment area behind
// the end marker, ungarbling with a password, and the decoders of stored,
// packed, squeezed, crunched and squashed data, each bounded by the stated length
// and checked against the CRC-16.
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/crc16.h"
#include "common/endian.h"
#include "dos/names.h"
#include "reader/state.h"

namespace dosarchivers {

namespace {

using common::load_le16;
using common::load_le32;

constexpr uint8_t MARKER = 0x1A;
constexpr size_t MAX_SKIPPED_BYTES = 128;
constexpr size_t HEADER_SIZE = 29;
constexpr size_t OLD_HEADER_SIZE = 25;
constexpr size_t NAME_FIELD = 13;
constexpr size_t COMMENT_SIZE = 32;
constexpr size_t COMMENT_TAIL_SIZE = 1032;
constexpr uint8_t COMMENT_SIGNATURE[4] = {'J', 'X', 0xAA, 0x55};
constexpr uint8_t RUN_MARKER = 0x90;

const char* method_word(uint8_t method) {
    switch (method) {
        case 1:
        case 2: return "Stored";
        case 3: return "Packed";
        case 4: return "Squeezed";
        case 5:
        case 6: return "crunched";
        case 8: return "Crunched";
        case 9: return "Squashed";
        default: return "Unknown";
    }
}

// A 32-byte comment record without its padding; "" for a blank one.
std::string comment_text(const uint8_t* record) {
    size_t n = COMMENT_SIZE;
    while (n > 0 && (record[n - 1] == ' ' || record[n - 1] == 0)) --n;
    return std::string(reinterpret_cast<const char*>(record), n);
}

// The comment area, found from the end: the last signature in the last 1032
// bytes with four bytes behind it gives the header record's offset, taken only
// when the record lies between the start and the signature and the area starts
// right behind an end marker. Fills the archive comment and each entry's comment
// (entry k has record k + 1; records reaching past the signature are blank).
void read_comments(State& state) {
    const std::vector<uint8_t>& b = state.bytes;
    const size_t size = b.size();
    if (size < 74) return;
    const size_t tail_start = size - std::min(size, COMMENT_TAIL_SIZE);
    size_t signature_at = 0;
    bool found = false;
    for (size_t i = size - 8 + 1; i-- > tail_start;) {
        if (std::memcmp(b.data() + i, COMMENT_SIGNATURE, 4) == 0) {
            signature_at = i;
            found = true;
            break;
        }
    }
    if (!found) return;
    const uint32_t offset = load_le32(b.data() + signature_at + 4);
    if (offset < 2 || offset > signature_at || signature_at - offset < COMMENT_SIZE) return;
    const uint8_t* header = b.data() + offset;
    const bool with_archive_comment = header[3] == 0;
    if (with_archive_comment && offset < COMMENT_SIZE) return;
    const size_t area_start = with_archive_comment ? offset - COMMENT_SIZE : offset;
    if (area_start < 2 || b[area_start - 2] != MARKER || b[area_start - 1] != 0) return;
    if (with_archive_comment) state.comment = comment_text(b.data() + offset - COMMENT_SIZE);
    if (header[0] > 1) return;
    for (size_t k = 0; k < state.entries.size(); ++k) {
        const uint64_t at = offset + (k + 1) * COMMENT_SIZE;
        if (at + COMMENT_SIZE <= signature_at) state.entries[k].comment = comment_text(b.data() + at);
    }
}

// The output side of every method: bounded by the stated length, CRC-16 on the
// way, passed on in blocks.
class Output {
public:
    Output(uint32_t length, const Sink& sink) : length_(length), sink_(sink) {}
    bool put(uint8_t c) {
        if (emitted_ == length_) {
            too_long = true;
            return false;
        }
        block_[fill_++] = c;
        ++emitted_;
        if (fill_ == sizeof block_) return flush();
        return true;
    }
    bool flush() {
        if (fill_ == 0 || stopped) return !stopped;
        crc_ = common::crc16_update(crc_, block_, fill_);
        if (!sink_(block_, fill_)) stopped = true;
        fill_ = 0;
        return !stopped;
    }
    bool ok_to_go() const { return !stopped && !too_long; }
    Error result(uint16_t crc) {
        flush();
        if (stopped) return Error::io_error;
        if (too_long || emitted_ != length_ || crc_ != crc) return Error::bad_data;
        return Error::none;
    }
    bool stopped = false;
    bool too_long = false;

private:
    uint32_t length_;
    const Sink& sink_;
    uint8_t block_[32768];
    size_t fill_ = 0;
    uint32_t emitted_ = 0;
    uint16_t crc_ = 0;
};

// The run-length stage: "b 0x90 n" stands for n copies of b, "0x90 0" for a
// literal 0x90.
class RunExpander {
public:
    explicit RunExpander(Output& out) : out_(out) {}
    bool put(uint8_t c) {
        if (marker_) {
            marker_ = false;
            if (c == 0) {
                have_last_ = false;
                return out_.put(RUN_MARKER);
            }
            if (!have_last_) {
                damaged = true;
                return false;
            }
            for (uint32_t i = 1; i < c; ++i) {
                if (!out_.put(last_)) return false;
            }
            have_last_ = false;
            return true;
        }
        if (c == RUN_MARKER) {
            marker_ = true;
            return true;
        }
        last_ = c;
        have_last_ = true;
        return out_.put(c);
    }
    bool damaged = false;

private:
    Output& out_;
    uint8_t last_ = 0;
    bool have_last_ = false;
    bool marker_ = false;
};

// Bytes of the entry with the garbling undone.
struct Input {
    const uint8_t* data;
    size_t size;
    const std::string& password;
    size_t at(size_t i) const {
        const uint8_t c = data[i];
        return password.empty() ? c : static_cast<uint8_t>(c ^ static_cast<uint8_t>(password[i % password.size()]));
    }
};

// Squeezed data: a node count, the node table, then Huffman codes LSB first up
// to the end symbol 256 or the end of the data (some writers leave the symbol
// out); the stated length and the CRC-16 tell whether it all came out.
bool unsqueeze(const Input& in, RunExpander& runs) {
    if (in.size < 2) return false;
    const uint32_t nodes = static_cast<uint32_t>(in.at(0) | in.at(1) << 8);
    if (nodes > 256 || in.size < 2 + 4 * size_t{nodes}) return false;
    std::vector<int16_t> child(2 * size_t{nodes});
    for (size_t i = 0; i < child.size(); ++i) {
        child[i] = static_cast<int16_t>(in.at(2 + 2 * i) | in.at(3 + 2 * i) << 8);
        if (child[i] >= 0 ? child[i] >= static_cast<int32_t>(nodes) : child[i] < -257) return false;
    }
    if (nodes == 0) return true;
    size_t bit = (2 + 4 * size_t{nodes}) * 8;
    const size_t end = in.size * 8;
    for (;;) {
        int32_t node = 0;
        uint32_t steps = 0;
        while (node >= 0) {
            if (bit >= end) return true;
            if (++steps > nodes) return false;
            const size_t b = in.at(bit >> 3) >> (bit & 7) & 1;
            ++bit;
            node = child[2 * static_cast<size_t>(node) + b];
        }
        const int32_t symbol = -(node + 1);
        if (symbol == 256) return true;
        if (!runs.put(static_cast<uint8_t>(symbol))) return false;
    }
}

// LZW with a clear code (256) and codes read in groups: a group of n-bit codes
// is n bytes; a new group starts when the width grows or after a clear.
class Lzw {
public:
    Lzw(const Input& in, size_t start, unsigned max_bits)
        : in_(in), pos_(start), max_bits_(max_bits), max_max_(1u << max_bits),
          prefix_(max_max_, 0), suffix_(max_max_, 0) {}

    template <class Put>
    bool run(Put&& put) {
        long code = next();
        if (code < 0) return true;
        if (code >= 256) return false;
        uint32_t old = static_cast<uint32_t>(code);
        uint8_t first = static_cast<uint8_t>(code);
        if (!put(first)) return false;
        std::vector<uint8_t> stack;
        while ((code = next()) >= 0) {
            if (code == 256) {
                free_ = 256;
                clear_ = true;
                code = next();
                if (code < 0) break;
            }
            const uint32_t in_code = static_cast<uint32_t>(code);
            uint32_t c = in_code;
            stack.clear();
            if (c >= free_) {
                if (c > free_ || free_ == 256) return false;
                stack.push_back(first);
                c = old;
            }
            while (c >= 256) {
                if (stack.size() > max_max_) return false;
                stack.push_back(suffix_[c]);
                c = prefix_[c];
            }
            first = static_cast<uint8_t>(c);
            stack.push_back(first);
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (!put(*it)) return false;
            }
            if (free_ < max_max_) {
                prefix_[free_] = static_cast<uint16_t>(old);
                suffix_[free_] = first;
                ++free_;
            }
            old = in_code;
        }
        return true;
    }

private:
    // The next code, or -1 at the end of the data.
    long next() {
        if (clear_ || bit_ >= limit_ || free_ > max_code_) {
            if (free_ > max_code_) {
                ++bits_;
                max_code_ = bits_ == max_bits_ ? max_max_ : (1u << bits_) - 1;
            }
            if (clear_) {
                bits_ = 9;
                max_code_ = 511;
                clear_ = false;
            }
            const size_t n = std::min<size_t>(bits_, in_.size - pos_);
            if (n == 0) return -1;
            std::fill(group_, group_ + sizeof group_, 0);
            for (size_t i = 0; i < n; ++i) group_[i] = static_cast<uint8_t>(in_.at(pos_ + i));
            pos_ += n;
            bit_ = 0;
            limit_ = static_cast<long>(n * 8) - static_cast<long>(bits_ - 1);
            if (limit_ <= 0) return -1;
        }
        uint32_t code = 0;
        for (unsigned i = 0; i < bits_; ++i) {
            const long b = bit_ + static_cast<long>(i);
            code |= static_cast<uint32_t>(group_[b >> 3] >> (b & 7) & 1) << i;
        }
        bit_ += bits_;
        return static_cast<long>(code);
    }

    const Input& in_;
    size_t pos_;
    unsigned max_bits_;
    uint32_t max_max_;
    std::vector<uint16_t> prefix_;
    std::vector<uint8_t> suffix_;
    uint8_t group_[16] = {};
    long bit_ = 0;
    long limit_ = 0;
    unsigned bits_ = 9;
    uint32_t max_code_ = 511;
    uint32_t free_ = 257;
    bool clear_ = false;
};

}  // namespace

Error open_arc(State& state) {
    const uint8_t* b = state.bytes.data();
    const size_t size = state.bytes.size();
    size_t at = 0;
    for (;;) {
        size_t skipped = 0;
        while (at < size && b[at] != MARKER) {
            ++at;
            if (++skipped > MAX_SKIPPED_BYTES) return state.entries.empty() ? Error::not_an_archive : Error::damaged_archive;
        }
        if (at == size && state.entries.empty()) return Error::not_an_archive;
        if (size - at < 2) return Error::damaged_archive;
        const uint8_t method = b[at + 1];
        if (method == 0) break;
        state.format = Format::arc;
        const size_t header = method == 1 ? OLD_HEADER_SIZE : HEADER_SIZE;
        if (size - at < header) return Error::damaged_archive;
        const uint8_t* h = b + at;
        Entry entry;
        const void* zero = std::memchr(h + 2, 0, NAME_FIELD - 1);
        entry.name.assign(reinterpret_cast<const char*>(h + 2),
                          zero ? static_cast<const uint8_t*>(zero) - (h + 2) : NAME_FIELD - 1);
        entry.name_utf8 = dos::names::cp437_to_utf8(entry.name);
        entry.packed_size = load_le32(h + 15);
        entry.dos_date = load_le16(h + 19);
        entry.dos_time = load_le16(h + 21);
        entry.crc = load_le16(h + 23);
        entry.size = method == 1 ? entry.packed_size : load_le32(h + 25);
        entry.method_code = method;
        entry.method = method_word(method);
        entry.encrypted = !state.password.empty();
        at += header;
        if (entry.packed_size > size - at) return Error::damaged_archive;
        Location place;
        place.data_offset = at;
        place.data_length = entry.packed_size;
        at += entry.packed_size;
        state.entries.push_back(std::move(entry));
        state.places.push_back(place);
    }
    state.format = Format::arc;
    read_comments(state);
    return Error::none;
}

Error read_arc(const State& state, size_t index, const Sink& sink) {
    const Entry& entry = state.entries[index];
    const Location& place = state.places[index];
    const uint8_t method = static_cast<uint8_t>(entry.method_code);
    if (method != 1 && method != 2 && method != 3 && method != 4 && method != 8 && method != 9) {
        return Error::unsupported_method;
    }
    const Input in{state.bytes.data() + place.data_offset, static_cast<size_t>(place.data_length), state.password};
    auto out = std::make_unique<Output>(static_cast<uint32_t>(entry.size), sink);
    RunExpander runs(*out);
    bool good = true;
    switch (method) {
        case 1:
        case 2:
            for (size_t i = 0; i < in.size && good; ++i) good = out->put(static_cast<uint8_t>(in.at(i)));
            break;
        case 3:
            for (size_t i = 0; i < in.size && good; ++i) good = runs.put(static_cast<uint8_t>(in.at(i)));
            break;
        case 4: good = unsqueeze(in, runs); break;
        case 8: {
            // The first byte is the largest code width, always 12.
            if (in.size == 0 || in.at(0) != 12) {
                good = false;
                break;
            }
            auto lzw = std::make_unique<Lzw>(in, 1, 12);
            good = lzw->run([&runs](uint8_t c) { return runs.put(c); });
            break;
        }
        case 9: {
            auto lzw = std::make_unique<Lzw>(in, 0, 13);
            good = lzw->run([&out](uint8_t c) { return out->put(c); });
            break;
        }
    }
    const Error result = out->result(static_cast<uint16_t>(entry.crc));
    if (result == Error::io_error) return result;
    return good ? result : Error::bad_data;
}

}  // namespace dosarchivers
