// The traditional ZIP encryption: three keys set from the password and updated
// with every plain byte; a 12-byte header ahead of the member's data.
#pragma once

#include <cstdint>

namespace unkavro {

inline constexpr uint32_t ENCRYPTION_HEADER_SIZE = 12;

struct CipherKeys {
    uint32_t key0, key1, key2;
};

void init_keys(CipherKeys& keys, const char* password);
void update_keys(CipherKeys& keys, uint8_t plain);
uint8_t keystream_byte(const CipherKeys& keys);
// Sets the keys from the password and decrypts the header in place.
void decrypt_header(CipherKeys& keys, const char* password, uint8_t header[ENCRYPTION_HEADER_SIZE]);
void decrypt_block(CipherKeys& keys, uint8_t* bytes, uint32_t count);

}  // namespace unkavro
