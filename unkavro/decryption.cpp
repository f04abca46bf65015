// Key schedule and keystream of the traditional ZIP encryption.
#include "unkavro/decryption.h"

#include "unkavro/crc32.h"

namespace unkavro {

// Derives three keys from a password and decrypts bytes in place with them. Every plain byte
// changes the keys, so one CipherKeys must run from the header through the member's last byte, in
// order and without gaps.
void init_keys(CipherKeys& keys, const char* password) {
    keys = {0x12345678u, 0x23456789u, 0x34567890u};
    for (const char* p = password; *p != '\0'; ++p) update_keys(keys, static_cast<uint8_t>(*p));
}

void update_keys(CipherKeys& keys, uint8_t plain) {
    keys.key0 = crc32_step(keys.key0, plain);
    keys.key1 = (keys.key1 + (keys.key0 & 0xFF)) * 134775813u + 1;
    keys.key2 = crc32_step(keys.key2, static_cast<uint8_t>(keys.key1 >> 24));
}

uint8_t keystream_byte(const CipherKeys& keys) {
    // Setting bit 1 keeps the product from ever being zero.
    const uint16_t temp = static_cast<uint16_t>((keys.key2 & 0xFFFF) | 2);
    return static_cast<uint8_t>((static_cast<uint32_t>(temp) * (temp ^ 1)) >> 8);
}

void decrypt_header(CipherKeys& keys, const char* password, uint8_t header[ENCRYPTION_HEADER_SIZE]) {
    init_keys(keys, password);
    decrypt_block(keys, header, ENCRYPTION_HEADER_SIZE);
}

void decrypt_block(CipherKeys& keys, uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t plain = static_cast<uint8_t>(bytes[i] ^ keystream_byte(keys));
        bytes[i] = plain;
        // Feeds back the plain byte, not the encrypted one, after its keystream byte was used.
        update_keys(keys, plain);
    }
}

}  // namespace unkavro
