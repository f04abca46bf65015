// The XOR garbling of entry data under a password.
//
// Each data byte is XORed with the next password character, cycling through
// the password; the cycle restarts with every entry. Applying it twice with
// the same password gives the bytes back, which is how readers undo it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenk {

class Garbler {
public:
    // Starts a new entry under password (empty: bytes pass unchanged).
    void start(std::string_view password) {
        key_ = password;
        pos_ = 0;
    }

    void apply(std::uint8_t* bytes, std::size_t count) {
        if (key_.empty()) return;
        const std::size_t n = key_.size();
        std::size_t pos = pos_;
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ static_cast<std::uint8_t>(key_[pos]));
            if (++pos == n) pos = 0;
        }
        pos_ = pos;
    }

private:
    std::string_view key_;
    std::size_t pos_ = 0;
};

}  // namespace brenk
