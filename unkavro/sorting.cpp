// Comparators and the sentinel-guarded quicksort. The forward scan of the
// partition has no bounds test: it stops at the slot after the range, which holds
// the sentinel or, inside the sort, the pivot of the enclosing range. Hostile names
// could make the sentinel's own name compare low, so every comparison with the
// sentinel itself is decided by identity.
#include "unkavro/sorting.h"

#include <utility>

namespace unkavro {

namespace {

template <typename T>
int sign(T x, T y) {
    return x < y ? -1 : (x > y ? 1 : 0);
}

uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

int compare_text(const uint8_t* a, uint32_t a_length, const uint8_t* b, uint32_t b_length) {
    const uint32_t n = a_length < b_length ? a_length : b_length;
    for (uint32_t i = 0; i < n; ++i) {
        const int d = sign(fold(a[i]), fold(b[i]));
        if (d != 0) return d;
    }
    return sign(a_length, b_length);
}

int by_offset(const ZipEntry& x, const ZipEntry& y) { return sign(x.local_header_offset, y.local_header_offset); }
int by_crc(const ZipEntry& x, const ZipEntry& y) { return sign(x.crc32, y.crc32); }
int by_date(const ZipEntry& x, const ZipEntry& y) {
    const uint32_t a = static_cast<uint32_t>(x.date) << 16 | x.time;
    const uint32_t b = static_cast<uint32_t>(y.date) << 16 | y.time;
    return sign(a, b);
}
int by_name(const ZipEntry& x, const ZipEntry& y) {
    return compare_text(x.name(), x.name_length, y.name(), y.name_length);
}
// Position just after the first "." of the name, or 0 when there is none.
uint32_t extension_start(const ZipEntry& e) {
    for (uint32_t i = 0; i < e.name_length; ++i) {
        if (e.name()[i] == '.') return i + 1;
    }
    return 0;
}
int by_extension(const ZipEntry& x, const ZipEntry& y) {
    const uint32_t a = extension_start(x);
    const uint32_t b = extension_start(y);
    if ((a == 0) != (b == 0)) return a == 0 ? -1 : 1;
    if (a != 0) {
        const int d = compare_text(x.name() + a, x.name_length - a, y.name() + b, y.name_length - b);
        if (d != 0) return d;
    }
    return by_name(x, y);
}
int by_savings(const ZipEntry& x, const ZipEntry& y) { return sign(savings_key(x), savings_key(y)); }
int by_size(const ZipEntry& x, const ZipEntry& y) { return sign(x.uncompressed_size, y.uncompressed_size); }

}  // namespace

uint32_t savings_key(const ZipEntry& e) {
    if (e.compressed_size >= e.uncompressed_size) return 0;
    return static_cast<uint32_t>(256 - static_cast<uint64_t>(e.compressed_size) * 256 / e.uncompressed_size);
}

Comparator comparator_for(SortKey key) {
    switch (key) {
        case SORT_CRC: return by_crc;
        case SORT_DATE: return by_date;
        case SORT_EXTENSION: return by_extension;
        case SORT_NAME: return by_name;
        case SORT_SAVINGS: return by_savings;
        case SORT_SIZE: return by_size;
        default: return by_offset;
    }
}

namespace {

int compare_slots(Comparator compare, const ZipEntry* x, const ZipEntry* y) {
    if (x == &SENTINEL || y == &SENTINEL) return x == y ? 0 : (x == &SENTINEL ? 1 : -1);
    return compare(*x, *y);
}

}  // namespace

void sort_entries(ZipEntry** first, ZipEntry** end, Comparator compare) {
    for (;;) {
        const auto n = end - first;
        if (n < 2) return;
        if (n == 2) {
            if (compare_slots(compare, first[0], first[1]) > 0) std::swap(first[0], first[1]);
            return;
        }
        std::swap(first[0], first[1]);
        const ZipEntry* pivot = first[0];
        ZipEntry** i = first;
        ZipEntry** j = end;
        for (;;) {
            do ++i;
            while (compare_slots(compare, *i, pivot) < 0);
            do --j;
            while (compare_slots(compare, *j, pivot) > 0);
            if (i >= j) break;
            std::swap(*i, *j);
        }
        if (j != first) std::swap(*first, *j);
        // Recurse into the smaller part, go on with the larger one.
        if (j - first < end - i) {
            sort_entries(first, j, compare);
            first = i;
        } else {
            sort_entries(i, end, compare);
            end = j;
        }
    }
}

}  // namespace unkavro
