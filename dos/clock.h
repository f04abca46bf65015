// Date and time: the current date and time, and the packed DOS forms.
//
// DOS stamps are local time with 2-second resolution. Host times before 1980 read
// as 1980-01-01 00:00:00; times past 2107 read as the last representable stamp.
#pragma once

#include <cstdint>
#include <ctime>

namespace dos {

struct Date {
    uint16_t year;    // 1980..2107
    uint8_t month;    // 1..12
    uint8_t day;      // 1..31
    uint8_t weekday;  // 0 = Sunday
};
struct Time {
    uint8_t hours, minutes, seconds, hundredths;
};

Date get_date();
Time get_time();

inline uint16_t pack_date(uint16_t year, uint8_t month, uint8_t day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
inline uint16_t pack_time(uint8_t hours, uint8_t minutes, uint8_t seconds) {
    return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

// Host time (seconds since the epoch) to packed local DOS date/time and back.
void host_to_dos_time(std::time_t host, uint16_t& date, uint16_t& time);
std::time_t dos_to_host_time(uint16_t date, uint16_t time);

}  // namespace dos
