// Writes a single-volume ZIP archive from members whose data is already compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zipfix {

struct ZipMember {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> compressed;
    uint32_t crc = 0;
    uint32_t uncompressed_size = 0;
};

// Builds a member from its original data and its compressed form.
ZipMember make_member(std::string name, uint16_t method, uint16_t flags, const std::vector<uint8_t>& original,
                      std::vector<uint8_t> compressed);

std::vector<uint8_t> write_zip(const std::vector<ZipMember>& members);
bool save_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace zipfix
