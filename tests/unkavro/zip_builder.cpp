// Test-side ZIP writer with the reference CRC-32 and its own encryption,
// independent of the program's code.
#include "zip_builder.h"

#include "tests/support/bytes.h"

namespace zipbuild {

namespace {

using test_support::crc32_byte;
using test_support::put16;
using test_support::put32;

// Key state of traditional ZIP encryption. The password is run through update() first, then each
// plain byte, so the state depends on everything encrypted so far.
struct Keys {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    // The order matters: k1 takes the low byte of the new k0, and k2 the top byte of the new k1.
    // Overflow wraps modulo 2^32, as the cipher expects.
    void update(uint8_t p) {
        k0 = crc32_byte(k0, p);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = crc32_byte(k2, static_cast<uint8_t>(k1 >> 24));
    }
    // Leaves the keys unchanged. t is at most 0xFFFF, so the product fits in 32 bits.
    uint8_t stream() const {
        const uint32_t t = (k2 & 0xFFFF) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
};

std::string encrypt(const std::string& password, const std::string& plain_header, const std::string& data) {
    Keys keys;
    for (char c : password) keys.update(static_cast<uint8_t>(c));
    std::string out;
    for (char c : plain_header + data) {
        const uint8_t p = static_cast<uint8_t>(c);
        out.push_back(static_cast<char>(p ^ keys.stream()));
        // The keys advance on the plain byte, and only after its stream byte is used; a reader can
        // follow because it recovers that byte first.
        keys.update(p);
    }
    return out;
}

}  // namespace

std::string build(const Archive& archive) {
    std::string out;
    std::string central;
    for (const Member& m : archive.members) {
        // An overriding CRC also feeds the encryption check bytes below; local_crc changes the
        // local header alone.
        const uint32_t crc = m.crc.value_or(crc32(m.data));
        std::string packed = m.packed.value_or(m.data);
        uint16_t flags = m.flags;
        if (!m.password.empty()) {
            flags |= 1;
            std::string header = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA";
            // Bytes 10 and 11 let a reader check the password: a CRC of 0xAABBCCDD gives 0xBB,
            // then 0xAA. The 12-byte header counts as packed data, so 100 bytes become 112.
            header.push_back(static_cast<char>(m.check_byte_10.value_or(static_cast<uint8_t>(crc >> 16))));
            header.push_back(static_cast<char>(crc >> 24));
            packed = encrypt(m.password, header, packed);
        }
        const uint32_t offset = static_cast<uint32_t>(out.size());
        out += "PK\x03\x04";
        put16(out, m.version_needed);
        put16(out, flags);
        put16(out, m.method);
        put16(out, m.time);
        put16(out, m.date);
        put32(out, m.local_crc.value_or(crc));
        // The local header gets the actual sizes; the size overrides reach only the central entry.
        put32(out, static_cast<uint32_t>(packed.size()));
        put32(out, static_cast<uint32_t>(m.data.size()));
        put16(out, static_cast<uint32_t>(m.name.size()));
        put16(out, 0);
        out += m.name;
        out += packed;
        out += m.after_data;

        central += "PK\x01\x02";
        put16(central, m.version_made_by);
        put16(central, m.version_needed);
        put16(central, flags);
        put16(central, m.method);
        put16(central, m.time);
        put16(central, m.date);
        put32(central, crc);
        put32(central, m.compressed_size.value_or(static_cast<uint32_t>(packed.size())));
        put32(central, m.uncompressed_size.value_or(static_cast<uint32_t>(m.data.size())));
        put16(central, static_cast<uint32_t>(m.name.size()));
        put16(central, 0);
        put16(central, static_cast<uint32_t>(m.comment.size()));
        put16(central, 0);
        put16(central, 0);
        put32(central, m.external_attributes);
        put32(central, offset);
        central += m.name;
        central += m.comment;
    }
    out += archive.before_central;
    // The bytes of before_central are not counted: with 500 bytes of members and 20 in between,
    // 500 is recorded unless a shift of 20 makes it 520. Signed arithmetic allows negative shifts.
    const uint32_t central_offset =
        static_cast<uint32_t>(static_cast<int64_t>(out.size() - archive.before_central.size()) + archive.central_offset_shift);
    out += central;
    const uint16_t count = archive.entry_count.value_or(static_cast<uint16_t>(archive.members.size()));
    out += "PK\x05\x06";
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, static_cast<uint32_t>(archive.comment.size()));
    out += archive.comment;
    out += archive.after_end;
    return out;
}

}  // namespace zipbuild
