// Packed DOS dates and times against host times (the harness runs in UTC).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "dos/clock.h"

// Packed times count in steps of two seconds and packed years in seven bits from 1980. An odd
// second therefore loses one, and dates outside 1980 to 2107 are held at the nearest end.
TEST(Clock, HostTimesToPackedFormsAndBack) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // back differs from host wherever packing lost something: 668136599 ends in second 59, is
    // stored as 58 and returns one less.
    struct Case {
        std::time_t host;
        uint16_t date, time;
        std::time_t back;
    } cases[] = {
        {668136599, dos::pack_date(1991, 3, 5), dos::pack_time(1, 29, 58), 668136598},  // odd second
        {315532800, dos::pack_date(1980, 1, 1), 0, 315532800},
        {15638400, dos::pack_date(1980, 1, 1), 0, 315532800},   // 1970 reads as the DOS epoch
        {-86400, dos::pack_date(1980, 1, 1), 0, 315532800},
        {4354819199LL, dos::pack_date(2107, 12, 31), dos::pack_time(23, 59, 58), 4354819198LL},
        {4354819200LL + 86400 * 365LL, dos::pack_date(2107, 12, 31), dos::pack_time(23, 59, 58), 4354819198LL},
    };
    for (const Case& c : cases) {
        uint16_t date = 0, time = 0;
        dos::host_to_dos_time(c.host, date, time);
        EXPECT_EQ(date, c.date) << c.host;
        EXPECT_EQ(time, c.time) << c.host;
        EXPECT_EQ(dos::dos_to_host_time(date, time), c.back) << c.host;
    }
}

TEST(Clock, LocalTimeZoneIsUsed) {
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    uint16_t date = 0, time = 0;
    // EST5 lies five hours behind UTC and has no summer time, so 01:29:59 becomes 20:29:59 on the
    // day before.
    dos::host_to_dos_time(668136599, date, time);  // 1991-03-05 01:29:59 UTC
    EXPECT_EQ(date, dos::pack_date(1991, 3, 4));
    EXPECT_EQ(time, dos::pack_time(20, 29, 58));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST(Clock, CurrentDateAndTimeAgreeWithTheHost) {
    const std::time_t before = std::time(nullptr);
    const dos::Date date = dos::get_date();
    const dos::Time time = dos::get_time();
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(date.year, local.tm_year + 1900);
    EXPECT_EQ(date.weekday, local.tm_wday);
    // Only the ranges are checked, because the clock moves on between the two readings.
    EXPECT_LT(time.hours, 24);
    EXPECT_LT(time.hundredths, 100);
}
