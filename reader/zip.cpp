// ZIP archives: the end record, the central directory (found by a signature scan
// from where it was recorded, so that bytes in front of the archive or before the
// directory do not stop the reading), each member's local header and the bytes it
// may take, and the members' data through the old methods.
#include <algorithm>
#include <cstring>

#include "common/crc32.h"
#include "common/endian.h"
#include "dos/names.h"
#include "reader/state.h"
#include "reader/text.h"
#include "unkavro/methods/member_io.h"

namespace dosarchivers {

namespace {

using common::load_le16;
using common::load_le32;

constexpr uint8_t END_SIGNATURE[4] = {'P', 'K', 5, 6};
constexpr uint8_t CENTRAL_SIGNATURE[4] = {'P', 'K', 1, 2};
constexpr uint8_t LOCAL_SIGNATURE[4] = {'P', 'K', 3, 4};
constexpr uint8_t DESCRIPTOR_SIGNATURE[4] = {'P', 'K', 7, 8};
constexpr uint32_t END_RECORD_SIZE = 22;
constexpr uint32_t CENTRAL_SIZE = 46;  // with the signature
constexpr uint32_t LOCAL_SIZE = 30;    // with the signature
constexpr uint32_t ENCRYPTION_HEADER_SIZE = 12;
constexpr uint16_t HIGHEST_METHOD = 6;
constexpr uint16_t HIGHEST_VERSION = 11;
constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
constexpr uint16_t FLAG_UTF8_NAME = 0x0800;
constexpr uint32_t NO_SIZE = 0xFFFFFFFF;

struct Bytes {
    const uint8_t* data;
    uint64_t size;
    bool has(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
};

// The position after the next occurrence of the signature from `from`, matched
// byte by byte with a restart at a mismatch; 0 when there is none.
uint64_t scan_signature(const Bytes& bytes, uint64_t from, const uint8_t signature[4]) {
    uint32_t matched = 0;
    for (uint64_t at = from; at < bytes.size; ++at) {
        if (bytes.data[at] == signature[matched]) {
            if (++matched == 4) return at + 1;
        } else {
            matched = 0;
        }
    }
    return 0;
}

bool signature_at(const Bytes& bytes, uint64_t at, const uint8_t signature[4]) {
    return bytes.has(at, 4) && std::memcmp(bytes.data + at, signature, 4) == 0;
}

// Hosts of "version made by" whose names are in a DOS code page: MS-DOS and
// OS/2 FAT, Atari ST, OS/2 HPFS, Windows NTFS and VFAT. Names from other hosts
// and names flagged so are UTF-8.
bool name_is_utf8(uint16_t version_made_by, uint16_t flags) {
    const uint8_t host = static_cast<uint8_t>(version_made_by >> 8);
    const bool code_page_host = host == 0 || host == 5 || host == 6 || host == 10 || host == 14;
    return (flags & FLAG_UTF8_NAME) != 0 || !code_page_host;
}

const char* method_word(uint16_t method) {
    switch (method) {
        case 0: return "Stored";
        case 1: return "Shrunk";
        case 2: return "Reduced1";
        case 3: return "Reduced2";
        case 4: return "Reduced3";
        case 5: return "Reduced4";
        case 6: return "Imploded";
        default: return "Unknown";
    }
}

struct Member {
    size_t index;
    uint64_t start;      // local header
    uint64_t least_end;  // local header's fixed part and the compressed data
};

// The local header: where the data start, and whether the member may be read
// (not without a local header, with one that names another member, or with bytes
// shared with another member or the directory).
Error check_local(const Bytes& bytes, const Entry& entry, uint16_t made_by, uint64_t offset, uint64_t central_start,
                  const std::vector<Member>& members, size_t self, Location& place) {
    const uint64_t found = scan_signature(bytes, offset, LOCAL_SIGNATURE);
    if (found == 0 || !bytes.has(found, LOCAL_SIZE - 4)) return Error::damaged_archive;
    const uint64_t start = found - 4;
    const uint8_t* local = bytes.data + start;
    const uint32_t name_length = load_le16(local + 26);
    const uint32_t extra_length = load_le16(local + 28);
    if (!bytes.has(start + LOCAL_SIZE, name_length)) return Error::damaged_archive;
    std::string name(reinterpret_cast<const char*>(local + LOCAL_SIZE), name_length);
    if (name_is_utf8(made_by, static_cast<uint16_t>(place.flags))) {
        name = utf8_to_cp437_held(name);
    }
    if (name != entry.name) return Error::damaged_archive;
    const uint64_t data_start = start + LOCAL_SIZE + name_length + extra_length;
    const uint64_t data_end = data_start + entry.packed_size;
    // Bytes shared with the directory or another member: one that starts inside
    // this one, or the nearest one before it reaching into it.
    if (data_end > central_start) return Error::damaged_archive;
    const auto at = std::lower_bound(members.begin(), members.end(), start,
                                     [](const Member& m, uint64_t value) { return m.start < value; });
    for (auto after = at; after != members.end() && after->start < data_end; ++after) {
        if (after->index != self) return Error::damaged_archive;
    }
    for (auto before = at; before != members.begin();) {
        --before;
        if (before->index != self) {
            if (before->least_end > start) return Error::damaged_archive;
            break;
        }
    }
    place.data_offset = data_start;
    place.data_length = entry.packed_size;
    return Error::none;
}

// The traditional ZIP encryption: three keys from the password, updated with
// every plain byte.
struct Keys {
    uint32_t key0 = 0x12345678u, key1 = 0x23456789u, key2 = 0x34567890u;
    void update(uint8_t plain) {
        key0 = common::crc32_step(key0, plain);
        key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
        key2 = common::crc32_step(key2, static_cast<uint8_t>(key1 >> 24));
    }
    uint8_t decrypt(uint8_t c) {
        const uint16_t temp = static_cast<uint16_t>((key2 & 0xFFFF) | 2);
        const uint8_t plain = static_cast<uint8_t>(c ^ ((static_cast<uint32_t>(temp) * (temp ^ 1)) >> 8));
        update(plain);
        return plain;
    }
};

// A member's data from memory, decrypted on the way, into the sink with the
// CRC-32. A sink that declines stops the input, so the method ends soon.
class MemoryMember final : public unkavro::MemberStream {
public:
    MemoryMember(const uint8_t* data, uint32_t size, Keys* keys, const Sink& sink)
        : data_(data), size_(size), keys_(keys), sink_(sink) {}
    void announce(unkavro::MemberAction) override {}
    void start_input(uint32_t) override { pos_ = 0; }
    bool input_remains() const override { return !stopped && pos_ < size_; }
    uint16_t fill_input() override {
        if (stopped) return 0;
        const uint32_t left = size_ - pos_;
        const uint16_t n = static_cast<uint16_t>(left < unkavro::STAGING_SIZE ? left : unkavro::STAGING_SIZE);
        if (n == 0) return 0;
        std::memcpy(staging_.data, data_ + pos_, n);
        if (keys_ != nullptr) {
            for (uint16_t i = 0; i < n; ++i) staging_.data[i] = keys_->decrypt(staging_.data[i]);
        }
        pos_ += n;
        staging_.count = n;
        staging_.pos = 0;
        return n;
    }
    void put_output(const uint8_t* bytes, uint32_t count) override {
        if (stopped) return;
        crc = common::crc32_update(crc, bytes, count);
        if (!sink_(bytes, count)) stopped = true;
    }
    void flush_output() override {}
    void report_bad_data(bool) override {}

    // Stored data, clipped at the uncompressed size (more marks the member).
    void copy_stored(uint32_t uncompressed) {
        begin_input(size_, uncompressed);
        uint32_t left = size_;
        if (left > uncompressed) {
            left = uncompressed;
            damaged = true;
        }
        while (left > 0 && !stopped) {
            const uint16_t got = fill_input();
            const uint32_t n = std::min<uint32_t>(got, left);
            staging_.pos = static_cast<uint16_t>(n);
            put_output(staging_.data, n);
            emitted += n;
            left -= n;
        }
    }

    uint32_t crc = 0xFFFFFFFF;
    bool stopped = false;

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t pos_ = 0;
    Keys* keys_;
    const Sink& sink_;
};

}  // namespace

Error open_zip(State& state) {
    const Bytes bytes{state.bytes.data(), state.bytes.size()};
    // The end record nearest the end whose 22 bytes lie in the file.
    if (bytes.size < END_RECORD_SIZE) return Error::not_an_archive;
    uint64_t end_at = bytes.size - END_RECORD_SIZE + 1;
    const uint64_t lowest = bytes.size > END_RECORD_SIZE + 0xFFFF ? bytes.size - END_RECORD_SIZE - 0xFFFF : 0;
    do {
        --end_at;
    } while (end_at > lowest && !signature_at(bytes, end_at, END_SIGNATURE));
    if (!signature_at(bytes, end_at, END_SIGNATURE)) return Error::not_an_archive;
    state.format = Format::zip;
    const uint8_t* end = bytes.data + end_at;
    const uint32_t count = load_le16(end + 10);
    const uint32_t recorded_size = load_le32(end + 12);
    const uint32_t recorded_start = load_le32(end + 16);
    const uint64_t comment_at = end_at + END_RECORD_SIZE;
    const uint64_t comment_length = std::min<uint64_t>(load_le16(end + 20), bytes.size - comment_at);
    state.comment.assign(reinterpret_cast<const char*>(bytes.data + comment_at), comment_length);
    if (count == 0) return Error::none;
    if (uint64_t{count} * CENTRAL_SIZE > end_at) return Error::damaged_archive;

    // A directory found that much later than recorded: bytes in front of the
    // archive, or bytes inserted before the directory.
    const uint64_t recorded_end = uint64_t{recorded_start} + recorded_size;
    uint64_t shift = 0;
    if (end_at > recorded_end && signature_at(bytes, recorded_start + (end_at - recorded_end), CENTRAL_SIGNATURE)) {
        shift = end_at - recorded_end;
    }
    uint64_t at = recorded_start + shift;
    uint64_t central_start = 0;
    std::vector<uint64_t> offsets;
    std::vector<uint16_t> made_by_list;
    state.entries.reserve(count);
    state.places.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t found = scan_signature(bytes, at, CENTRAL_SIGNATURE);
        if (found == 0 || !bytes.has(found, CENTRAL_SIZE - 4)) return Error::damaged_archive;
        const uint8_t* c = bytes.data + found - 4;
        if (k == 0) central_start = found - 4;
        const uint32_t name_length = load_le16(c + 28);
        const uint32_t extra_length = load_le16(c + 30);
        const uint32_t comment_len = load_le16(c + 32);
        if (!bytes.has(found - 4 + CENTRAL_SIZE, uint64_t{name_length} + extra_length + comment_len)) {
            return Error::damaged_archive;
        }
        const uint16_t made_by = load_le16(c + 4);
        const uint16_t flags = load_le16(c + 8);
        Entry entry;
        const char* variable = reinterpret_cast<const char*>(c + CENTRAL_SIZE);
        const std::string stored(variable, name_length);
        if (name_is_utf8(made_by, flags)) {
            entry.name = utf8_to_cp437_held(stored);
            entry.name_utf8 = valid_utf8(stored) ? stored : dos::names::cp437_to_utf8(stored);
        } else {
            entry.name = stored;
            entry.name_utf8 = dos::names::cp437_to_utf8(stored);
        }
        entry.comment.assign(variable + name_length + extra_length, comment_len);
        entry.method_code = load_le16(c + 10);
        entry.method = method_word(entry.method_code);
        entry.dos_time = load_le16(c + 12);
        entry.dos_date = load_le16(c + 14);
        entry.crc = load_le32(c + 16);
        entry.packed_size = load_le32(c + 20);
        entry.size = load_le32(c + 24);
        entry.attributes = static_cast<uint8_t>(load_le32(c + 38) & 0xFF);
        entry.encrypted = (flags & FLAG_ENCRYPTED) != 0;
        Location place;
        place.flags = flags;
        place.aux = load_le16(c + 6);
        offsets.push_back(load_le32(c + 42));
        made_by_list.push_back(made_by);
        state.entries.push_back(std::move(entry));
        state.places.push_back(place);
        at = found - 4 + CENTRAL_SIZE + name_length + extra_length + comment_len;
    }
    // When the first member's local header moved with the directory, every local
    // header offset moves too; when only the directory moved, the members stay.
    if (shift != 0) {
        const uint64_t first = *std::min_element(offsets.begin(), offsets.end());
        if (!signature_at(bytes, first + shift, LOCAL_SIGNATURE)) shift = 0;
    }
    std::vector<Member> members;
    members.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t packed = state.entries[i].packed_size == NO_SIZE ? 0 : state.entries[i].packed_size;
        members.push_back({i, offsets[i] + shift, offsets[i] + shift + LOCAL_SIZE + packed});
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.start < b.start; });
    for (size_t i = 0; i < count; ++i) {
        Location& place = state.places[i];
        place.refused =
            check_local(bytes, state.entries[i], made_by_list[i], offsets[i] + shift, central_start, members, i, place);
    }
    return Error::none;
}

Error read_zip(const State& state, size_t index, const Sink& sink) {
    const Entry& entry = state.entries[index];
    const Location& place = state.places[index];
    const uint16_t flags = static_cast<uint16_t>(place.flags);
    if (entry.method_code > HIGHEST_METHOD || place.aux > HIGHEST_VERSION) return Error::unsupported_method;
    if (entry.encrypted && state.password.empty()) return Error::needs_password;
    if (place.refused != Error::none) return place.refused;
    const uint8_t* data = state.bytes.data() + place.data_offset;
    uint32_t size = static_cast<uint32_t>(place.data_length);
    Keys keys;
    if (entry.encrypted) {
        for (const char c : state.password) keys.update(static_cast<uint8_t>(c));
        uint8_t header[ENCRYPTION_HEADER_SIZE] = {};
        for (uint32_t i = 0; i < ENCRYPTION_HEADER_SIZE; ++i) {
            header[i] = keys.decrypt(i < size ? data[i] : 0);
        }
        // The last two header bytes: the high half of the CRC-32, or the DOS time
        // for a member written in one pass (which cannot know its CRC-32 then).
        const uint16_t check = load_le16(header + 10);
        const uint16_t expected = (flags & FLAG_DATA_DESCRIPTOR) != 0 ? entry.dos_time : static_cast<uint16_t>(entry.crc >> 16);
        if (check != expected) return Error::wrong_password;
        const uint32_t skip = std::min(size, ENCRYPTION_HEADER_SIZE);
        data += skip;
        size -= skip;
    }
    MemoryMember stream(data, size, entry.encrypted ? &keys : nullptr, sink);
    unkavro::MethodParams params;
    params.method = entry.method_code;
    params.flags = flags;
    params.compressed_size = size;
    params.uncompressed_size = static_cast<uint32_t>(entry.size);
    switch (entry.method_code) {
        case 0: stream.copy_stored(params.uncompressed_size); break;
        case 1: unkavro::unshrink(stream, params); break;
        case 6: unkavro::explode(stream, params); break;
        default: unkavro::unreduce(stream, params); break;
    }
    if (stream.stopped) return Error::io_error;
    if (!stream.output_whole() || ~stream.crc != entry.crc) return Error::bad_data;
    return Error::none;
}

}  // namespace dosarchivers
