// The current date and time, and host times in the packed DOS forms (local time).
#include <sys/time.h>

#include <ctime>

#include "dos/clock.h"
#include "dos/system.h"

namespace dos {

Date get_date() {
    check_break();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

Time get_time() {
    check_break();
    // One reading supplies both the whole seconds and the fraction, so the two cannot straddle a
    // second boundary. Dividing microseconds by 10000 gives hundredths 0..99.
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const std::time_t seconds = now.tv_sec;
    std::tm local{};
    localtime_r(&seconds, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_usec / 10000)};
}

void host_to_dos_time(std::time_t host, uint16_t& date, uint16_t& time) {
    std::tm local{};
    // tm_year counts from 1900, so 80 is 1980. An earlier year would make year - 1980 negative and
    // corrupt the packed word.
    if (localtime_r(&host, &local) == nullptr || local.tm_year < 80) {
        date = pack_date(1980, 1, 1);
        time = 0;
        return;
    }
    // 207 is 2107, and 2107 - 1980 = 127 fills the seven year bits; 2108 would wrap to 1980.
    if (local.tm_year > 207) {
        date = pack_date(2107, 12, 31);
        time = pack_time(23, 59, 58);
        return;
    }
    date = pack_date(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                     static_cast<uint8_t>(local.tm_mday));
    time = pack_time(static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                     static_cast<uint8_t>(local.tm_sec));
}

std::time_t dos_to_host_time(uint16_t date, uint16_t time) {
    std::tm local{};
    // For example, 0x5921 holds year 44, month 9, day 1: tm_year 124, tm_mon 8, which is
    // 2024-09-01.
    local.tm_year = ((date >> 9) & 0x7F) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = (time >> 11) & 0x1F;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    // -1 makes mktime work out whether daylight saving applied on that date; a fixed 0 would move
    // summer stamps by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace dos
