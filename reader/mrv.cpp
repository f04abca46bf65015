// MRV archives: the 7-byte header, then directory, entry and end records. The
// whole walk is made at open under the one damage rule of the format, so every
// entry's data lie inside the archive afterwards. Compressed entries expand
// through morva's engine, one decoder object per read.
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/crc32.h"
#include "common/endian.h"
#include "dos/names.h"
#include "morva/engine/engine.h"
#include "reader/state.h"

namespace dosarchivers {

namespace {

using common::load_le16;
using common::load_le32;

enum : uint16_t { TAG_DIRECTORY = 0xD180, TAG_ENTRY = 0xF123, TAG_END = 0xF813 };
enum : uint8_t { TYPE_STORED = 0, TYPE_COMPRESSED = 1 };
constexpr uint32_t HEADER_SIZE = 7;
constexpr uint32_t MAX_DIRECTORY_RECORD = 84;
constexpr uint32_t MIN_DIRECTORY_RECORD = 5;
constexpr uint32_t MAX_ENTRY_RECORD = 37;
constexpr uint32_t MIN_ENTRY_RECORD = 25;
constexpr uint32_t ENTRY_NAME_OFFSET = 24;
constexpr uint32_t END_RECORD_SIZE = 4;
constexpr uint16_t ATTR_SUBDIRECTORY = 0x10;
constexpr uint32_t INPUT_SIZE = 0x8000;
// Refills after the data are used up supply nothing; a well-formed stream needs at
// most two of them. More mean the stream runs past its data: it is stopped.
constexpr int MAX_EMPTY_REFILLS = 8;

// A text field that need not hold its terminator inside the record.
std::string terminated(const uint8_t* field, size_t size) {
    const void* zero = std::memchr(field, 0, size);
    return std::string(reinterpret_cast<const char*>(field),
                       zero ? static_cast<const uint8_t*>(zero) - field : size);
}

const char* type_word(uint8_t type) {
    switch (type) {
        case TYPE_STORED: return "Stored";
        case TYPE_COMPRESSED: return "Compressed";
        default: return "Unknown";
    }
}

// The input of one compressed entry and its output, for the engine's callbacks.
// The input moves through a buffer with room behind it: the decoder reads one
// byte ahead past the last byte of a stream.
struct Expansion {
    const uint8_t* data;
    uint32_t remaining;
    uint32_t size;  // stated size: output beyond it is not passed on
    const Sink* sink;
    morva::InputWindow input{};
    uint8_t buffer[INPUT_SIZE + 16] = {};
    int empty_refills = 0;
    uint32_t crc = 0xFFFFFFFF;
    uint64_t emitted = 0;
    bool stopped = false;
    bool too_long = false;
};

uint16_t refill(void* context) {
    Expansion& x = *static_cast<Expansion*>(context);
    const uint32_t n = std::min(x.remaining, INPUT_SIZE);
    if (n == 0) return ++x.empty_refills > MAX_EMPTY_REFILLS ? morva::CALLBACK_ABORT : 0;
    std::memcpy(x.buffer, x.data, n);
    x.data += n;
    x.remaining -= n;
    x.input.read_ptr = x.buffer;
    x.input.end_ptr = x.buffer + n;
    return 0;
}

uint16_t write_output(void* context, const uint8_t* bytes, uint16_t count) {
    Expansion& x = *static_cast<Expansion*>(context);
    uint32_t n = count;
    if (x.emitted + n > x.size) {
        n = static_cast<uint32_t>(x.size - x.emitted);
        x.too_long = true;
    }
    x.emitted += n;
    x.crc = common::crc32_update(x.crc, bytes, n);
    if (n != 0 && !(*x.sink)(bytes, n)) x.stopped = true;
    return x.stopped || x.too_long ? morva::CALLBACK_ABORT : 0;
}

struct DecoderDeleter {
    void operator()(morva::DecoderState* decoder) const { morva::free_decoder(decoder); }
};

}  // namespace

Error open_mrv(State& state) {
    const uint8_t* bytes = state.bytes.data();
    const uint64_t size = state.bytes.size();
    if (size < 3 || bytes[0] != 'Q' || bytes[1] != 'V' || bytes[2] != 0x1A) return Error::not_an_archive;
    state.format = Format::mrv;
    if (size < HEADER_SIZE) return Error::damaged_archive;
    uint64_t at = HEADER_SIZE;
    bool directory_seen = false;
    std::string directory;
    for (;;) {
        if (size - at < 4) return Error::damaged_archive;
        const uint16_t tag = load_le16(bytes + at);
        const uint32_t length = load_le16(bytes + at + 2);
        const uint64_t available = size - at;
        if (tag == TAG_END) {
            if (length > END_RECORD_SIZE) return Error::damaged_archive;
            return Error::none;
        }
        if (tag == TAG_DIRECTORY) {
            if (length > MAX_DIRECTORY_RECORD || length < MIN_DIRECTORY_RECORD || available < length) {
                return Error::damaged_archive;
            }
            directory = terminated(bytes + at + 4, length - 4);
            directory_seen = true;
            at += length;
            continue;
        }
        if (tag != TAG_ENTRY || !directory_seen) return Error::damaged_archive;
        if (length > MAX_ENTRY_RECORD || length < MIN_ENTRY_RECORD || available < length) return Error::damaged_archive;
        const uint8_t* raw = bytes + at;
        Entry entry;
        entry.name = terminated(raw + ENTRY_NAME_OFFSET, length - ENTRY_NAME_OFFSET);
        entry.name_utf8 = dos::names::cp437_to_utf8(entry.name);
        entry.directory = directory;
        entry.directory_utf8 = dos::names::cp437_to_utf8(directory);
        entry.dos_time = load_le16(raw + 5);
        entry.dos_date = load_le16(raw + 7);
        const uint16_t attributes = load_le16(raw + 9);
        entry.attributes = static_cast<uint8_t>(attributes);
        entry.method_code = raw[11];
        entry.method = type_word(raw[11]);
        entry.size = load_le32(raw + 12);
        entry.packed_size = load_le32(raw + 16);
        entry.crc = load_le32(raw + 20);
        // No data follow a subdirectory entry; one that claims some is damage.
        if ((attributes & ATTR_SUBDIRECTORY) != 0 && entry.packed_size != 0) return Error::damaged_archive;
        at += length;
        Location place;
        place.data_offset = at;
        place.data_length = entry.packed_size;
        // Data reaching past the end of the archive leave no room for the records after them.
        if (entry.packed_size > size - at) return Error::damaged_archive;
        at += entry.packed_size;
        state.entries.push_back(std::move(entry));
        state.places.push_back(place);
    }
}

Error read_mrv(const State& state, size_t index, const Sink& sink) {
    const Entry& entry = state.entries[index];
    const Location& place = state.places[index];
    const uint8_t* data = state.bytes.data() + place.data_offset;
    if ((entry.attributes & ATTR_SUBDIRECTORY) != 0) return Error::none;
    if (entry.method_code == TYPE_STORED) {
        // Never more than the entry's own data, whatever its size field says.
        const uint64_t count = std::min(entry.size, place.data_length);
        uint32_t crc = 0xFFFFFFFF;
        for (uint64_t done = 0; done < count;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, INPUT_SIZE));
            crc = common::crc32_update(crc, data + done, n);
            if (!sink(data + done, n)) return Error::io_error;
            done += n;
        }
        return count == entry.size && ~crc == entry.crc ? Error::none : Error::bad_data;
    }
    if (entry.method_code != TYPE_COMPRESSED) return Error::unsupported_method;
    auto x = std::make_unique<Expansion>();
    x->data = data;
    x->remaining = static_cast<uint32_t>(place.data_length);
    x->size = static_cast<uint32_t>(entry.size);
    x->sink = &sink;
    if (place.data_length != 0) {
        std::unique_ptr<morva::DecoderState, DecoderDeleter> decoder(morva::new_decoder());
        x->input = {x->buffer, x->buffer, nullptr};
        const morva::ExpandJob job{&x->input, x.get(), &refill, &write_output};
        (void)morva::expand_stream(*decoder, job);
    }
    if (x->stopped) return Error::io_error;
    // The output must be the stated size and its CRC-32; a stream that goes on
    // past the size is damaged whatever its checksum.
    if (x->too_long || x->emitted != entry.size || ~x->crc != entry.crc) return Error::bad_data;
    return Error::none;
}

}  // namespace dosarchivers
