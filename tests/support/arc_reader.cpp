/*
 * Splits an archive held in memory into entries and turns their stored data back into the original
 * bytes, so that tests can check archives. read_archive only copies headers and data; expand then
 * undoes the password XOR, has expand_data decode by method, and compares length and CRC. Some
 * methods need two stages, which pass their result through an intermediate string. Failures return
 * false with a message in error, and output produced before the failure may remain. entry_header
 * works the other way and builds a header.
 */
#include "tests/support/arc_reader.h"

#include <algorithm>

namespace arc_test {

namespace {

// The casts to an unsigned byte keep a char of 0x80 or more from being sign-extended into the high
// half. Callers must have checked that both bytes exist.
std::uint16_t le16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                      static_cast<std::uint8_t>(s[at + 1]) << 8);
}

std::uint32_t le32(std::string_view s, std::size_t at) {
    return le16(s, at) | static_cast<std::uint32_t>(le16(s, at + 2)) << 16;
}

void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Returns false in every case, so a caller can set the message and leave in one statement.
bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

// Classic LZW with a clear code and codes read in groups of eight: a group of
// n-bit codes is n bytes, and a reader starts a new group when the width
// changes or after a clear.
class LzwReader {
public:
    LzwReader(std::string_view in, unsigned max_bits, std::vector<TracedCode>* trace)
        : in_(in), max_bits_(max_bits), max_max_(1u << max_bits), trace_(trace) {}

    // The next code, or -1 at the end of the data.
    long next() {
        // Any of three events starts a new group: a pending clear, a used-up group, or a
        // dictionary that has outgrown the width. In the first and last case the codes left in the
        // old group are skipped as padding.
        if (clear_ || bit_ >= limit_ || free_ > max_code_) {
            if (free_ > max_code_) {
                ++bits_;
                // At the full width the bound becomes max_max_, for example 4096 at 12 bits. free_
                // stops at that value and cannot exceed it, so the width grows no further.
                max_code_ = bits_ == max_bits_ ? max_max_ : (1u << bits_) - 1;
            }
            if (clear_) {
                bits_ = 9;
                max_code_ = 511;
                clear_ = false;
            }
            // The last group may be shorter than the width in bytes, so the read is cut to what is
            // left.
            const std::size_t n = std::min<std::size_t>(bits_, in_.size() - pos_);
            if (n == 0) return -1;
            group_start_ = pos_;
            std::fill(group_, group_ + sizeof group_, 0);
            for (std::size_t i = 0; i < n; ++i) group_[i] = static_cast<std::uint8_t>(in_[pos_ + i]);
            pos_ += n;
            bit_ = 0;
            // A code must start before this bit to fit whole. A full 9-byte group gives 72 - 8 =
            // 64, enough for eight codes starting at 0 to 63; a 2-byte rest gives 8, enough for
            // one.
            limit_ = static_cast<long>(n * 8) - static_cast<long>(bits_ - 1);
            if (limit_ <= 0) return -1;
        }
        std::uint32_t code = 0;
        for (unsigned i = 0; i < bits_; ++i) {
            const long b = bit_ + static_cast<long>(i);
            code |= static_cast<std::uint32_t>(group_[b >> 3] >> (b & 7) & 1) << i;
        }
        if (trace_) {
            // The recorded offset is that of the group, so codes of one group share it. Clear
            // codes are recorded too.
            trace_->push_back(TracedCode{static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(bits_),
                                         static_cast<std::uint32_t>(group_start_)});
        }
        bit_ += bits_;
        return static_cast<long>(code);
    }

    // Each code after the first outputs one string and adds one entry, made of the previous string
    // plus the first byte of the current one. The encoder's entries are thus rebuilt one step
    // behind it.
    bool run(std::string& out, std::string& error) {
        std::vector<std::uint16_t> prefix(max_max_, 0);
        std::vector<std::uint8_t> suffix(max_max_, 0);
        std::vector<std::uint8_t> stack;
        long code = next();
        if (code < 0) return true;
        if (code >= 256) return fail(error, "first code is not a byte");
        std::uint32_t old = static_cast<std::uint32_t>(code);
        std::uint8_t first = static_cast<std::uint8_t>(code);
        out += static_cast<char>(first);
        while ((code = next()) >= 0) {
            if (code == 256) {
                // Restarting at 256 instead of 257 lets the next code go through the normal path:
                // the entry it adds lands in slot 256, which is never looked up because 256 is
                // read as the clear code. Real entries then start at 257 again.
                free_ = 256;
                clear_ = true;
                code = next();
                if (code < 0) break;
            }
            const std::uint32_t in_code = static_cast<std::uint32_t>(code);
            std::uint32_t c = in_code;
            stack.clear();
            if (c >= free_) {
                // A code equal to free_ names the entry about to be made, so its string is the
                // previous one plus that string's first byte. Codes 97, 257 give "a" and then
                // "aa". Right after a clear there is no usable previous string, so only a plain
                // byte is accepted.
                if (c > free_ || free_ == 256) return fail(error, "code beyond the dictionary");
                stack.push_back(first);
                c = old;
            }
            while (c >= 256) {
                if (stack.size() > max_max_) return fail(error, "string loop");
                // Following prefixes yields the string backwards, which is why the stack is
                // written out in reverse.
                stack.push_back(suffix[c]);
                c = prefix[c];
            }
            first = static_cast<std::uint8_t>(c);
            stack.push_back(first);
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) out += static_cast<char>(*it);
            // A full dictionary stays as it is and goes on being used until a clear code.
            if (free_ < max_max_) {
                prefix[free_] = static_cast<std::uint16_t>(old);
                suffix[free_] = first;
                ++free_;
            }
            // The code as read is kept, not c, which the walk above has reduced to a single byte.
            old = in_code;
        }
        return true;
    }

private:
    std::string_view in_;
    unsigned max_bits_;
    std::uint32_t max_max_;
    std::vector<TracedCode>* trace_;
    std::size_t pos_ = 0;
    std::size_t group_start_ = 0;
    // A group has as many bytes as the code width, so 16 is enough for the widths of up to 13 used
    // here.
    std::uint8_t group_[16] = {};
    long bit_ = 0;
    long limit_ = 0;
    unsigned bits_ = 9;
    std::uint32_t max_code_ = 511;
    std::uint32_t free_ = 257;
    // Set by run on a clear code and consumed by the following next call, which drops the rest of
    // the group and returns to 9 bits.
    bool clear_ = false;
};

// The data holds a 16-bit node count, two 16-bit children per node, then the code bits, lowest bit
// of each byte first. A child of 0 or more is a node index; a negative one is a leaf holding
// -(symbol + 1), so 65 is stored as -66 and the end symbol 256 as -257.
bool unsqueeze(std::string_view data, std::string& packed, std::string& error) {
    if (data.size() < 2) return fail(error, "squeezed data without node count");
    const std::uint32_t nodes = le16(data, 0);
    if (nodes > 256) return fail(error, "too many nodes");
    if (data.size() < 2 + 4 * std::size_t{nodes}) return fail(error, "node table cut short");
    std::vector<std::int16_t> child(2 * std::size_t{nodes});
    for (std::size_t i = 0; i < child.size(); ++i) {
        child[i] = static_cast<std::int16_t>(le16(data, 2 + 2 * i));
        if (child[i] >= 0 ? child[i] >= static_cast<std::int32_t>(nodes) : child[i] < -257) {
            return fail(error, "bad child reference");
        }
    }
    // No nodes means empty output; without this return the walk would index an empty table.
    if (nodes == 0) return true;
    std::size_t bit = (2 + 4 * std::size_t{nodes}) * 8;
    const std::size_t end = data.size() * 8;
    for (;;) {
        std::int32_t node = 0;
        std::uint32_t steps = 0;
        while (node >= 0) {
            if (bit >= end) return fail(error, "code stream ends without the end symbol");
            // A path without repeats visits at most nodes nodes, so one more step proves that the
            // table has a cycle.
            if (++steps > nodes) return fail(error, "node loop");
            const int b = static_cast<std::uint8_t>(data[bit >> 3]) >> (bit & 7) & 1;
            ++bit;
            node = child[2 * static_cast<std::size_t>(node) + static_cast<std::size_t>(b)];
        }
        const std::int32_t symbol = -(node + 1);
        if (symbol == 256) break;
        packed += static_cast<char>(symbol);
    }
    // What follows the end symbol is padding to the byte, and nothing more.
    if ((bit + 7) / 8 != data.size()) return fail(error, "bytes after the end symbol");
    for (; bit < end; ++bit) {
        if (static_cast<std::uint8_t>(data[bit >> 3]) >> (bit & 7) & 1) {
            return fail(error, "padding bits not zero");
        }
    }
    return true;
}

}  // namespace

// This is CRC-16/ARC: start value 0, low bit first, polynomial 0xA001 in reversed form. Empty
// input gives 0, and "123456789" gives 0xBB3D.
std::uint16_t crc16(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (char ch : bytes) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>(crc >> 1 ^ 0xA001) : crc >> 1;
    }
    return crc;
}

bool unpack_runs(std::string_view packed, std::string& out, std::string& error) {
    // This reader is strict: a run count follows a byte written for itself,
    // which is the only form the packer makes.
    bool have_last = false;
    char last = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(packed[i]);
        if (c != 0x90) {
            out += packed[i];
            last = packed[i];
            have_last = true;
            continue;
        }
        if (++i == packed.size()) return fail(error, "run marker at the end");
        const auto n = static_cast<std::uint8_t>(packed[i]);
        // A marker followed by 0 stands for the byte 0x90 itself, and no run may follow it.
        if (n == 0) {
            out += '\x90';
            have_last = false;
        } else {
            if (!have_last) return fail(error, "run without a byte before it");
            if (n < 3) return fail(error, "run shorter than three");
            // The count includes the byte already written, so "A", 0x90, 5 appends four more and
            // gives "AAAAA".
            out.append(n - 1u, last);
            have_last = false;
        }
    }
    return true;
}

bool expand_data(std::uint8_t method, std::string_view data, std::string& out, std::string& error,
                 std::vector<TracedCode>* trace) {
    out.clear();
    std::string packed;
    switch (method) {
    case 1:
    case 2:
        out.assign(data);
        return true;
    case 3:
        return unpack_runs(data, out, error);
    case 4:
        return unsqueeze(data, packed, error) && unpack_runs(packed, out, error);
    // The first byte gives the code width and is cut off before decoding. The LZW output still
    // holds run markers, unlike that of method 9, which has neither the width byte nor the run
    // stage.
    case 8: {
        if (data.empty()) return fail(error, "crunched data without its width byte");
        const unsigned bits = static_cast<std::uint8_t>(data[0]);
        if (bits != 12) return fail(error, "crunched width byte is not 12");
        LzwReader lzw(data.substr(1), bits, trace);
        return lzw.run(packed, error) && unpack_runs(packed, out, error);
    }
    case 9: {
        LzwReader lzw(data, 13, trace);
        return lzw.run(out, error);
    }
    default:
        return fail(error, "unknown method " + std::to_string(method));
    }
}

bool expand(const Entry& entry, std::string_view password, std::string& out, std::string& error) {
    std::string data = entry.data;
    if (!password.empty()) {
        // The key starts again at its first character for each entry, and the XOR works on a copy,
        // so the entry stays as read.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ password[i % password.size()]);
    }
    if (!expand_data(entry.method, data, out, error)) return false;
    if (out.size() != entry.length) {
        return fail(error, "length " + std::to_string(out.size()) + " instead of " + std::to_string(entry.length));
    }
    if (crc16(out) != entry.crc) return fail(error, "CRC mismatch");
    return true;
}

bool read_archive(std::string_view archive, std::vector<Entry>& entries, std::string& error) {
    entries.clear();
    std::size_t pos = 0;
    for (;;) {
        if (pos + 2 > archive.size()) return fail(error, "archive ends without the end marker");
        if (archive[pos] != '\x1A') return fail(error, "no header marker at " + std::to_string(pos));
        Entry e;
        e.method = static_cast<std::uint8_t>(archive[pos + 1]);
        // Method 0 is the end marker, two bytes without a header; whatever follows it is not
        // looked at.
        if (e.method == 0) return true;
        // The fields up to the CRC take 2 + 13 + 4 + 2 + 2 + 2 = 25 bytes. Method 1 ends there and
        // has no separate length, so its size serves as both.
        const std::size_t header = e.method == 1 ? 25 : 29;
        if (pos + header > archive.size()) return fail(error, "header cut short");
        const std::string_view name = archive.substr(pos + 2, 13);
        // If the field has no NUL, find returns npos and the minimum keeps the first 12
        // characters.
        e.name.assign(name.substr(0, std::min(name.find('\0'), std::size_t{12})));
        e.size = le32(archive, pos + 15);
        e.date = le16(archive, pos + 19);
        e.time = le16(archive, pos + 21);
        e.crc = le16(archive, pos + 23);
        e.length = e.method == 1 ? e.size : le32(archive, pos + 25);
        pos += header;
        // The check subtracts because pos cannot exceed the archive size here, while pos + e.size
        // could wrap where size_t has 32 bits.
        if (e.size > archive.size() - pos) return fail(error, "entry data cut short");
        e.data.assign(archive.substr(pos, e.size));
        pos += e.size;
        entries.push_back(std::move(e));
    }
}

// Writes the 29-byte form whatever the method, so it does not suit method 1, whose header
// read_archive takes as 25 bytes.
std::string entry_header(std::uint8_t method, std::string_view name, std::uint32_t size, std::uint16_t crc,
                         std::uint32_t length, std::uint16_t date, std::uint16_t time) {
    std::string h;
    h += '\x1A';
    h += static_cast<char>(method);
    // Cutting the name to 12 characters leaves at least one NUL in the 13-byte field.
    std::string n(name.substr(0, 12));
    n.resize(13, '\0');
    h += n;
    put32(h, size);
    put16(h, date);
    put16(h, time);
    put16(h, crc);
    put32(h, length);
    return h;
}

}  // namespace arc_test
