// A short look at the DOS layer: version, drive mapping and a directory listing of
// the current directory as a DOS program sees it (8.3 names, aliases, attributes).
#include <cstdio>
#include <cstring>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/files.h"
#include "dos/search.h"
#include "dos/system.h"

namespace {

void line(const char* text) {
    dos::put_text(text);
    dos::put_text("\r\n");
}

}  // namespace

int main() {
    char text[512];
    const dos::Version version = dos::get_version();
    std::snprintf(text, sizeof text, "DOS version %u.%02u, switch character %c", version.major, version.minor,
                  dos::switch_char());
    line(text);
    char host[400];
    // When the path does not resolve, the line is left out and the listing goes on.
    if (dos::host_path("C:\\", host, sizeof host)) {
        std::snprintf(text, sizeof text, "Drive C:\\ is host directory %s", host);
        line(text);
    }
    if (dos::host_path("", host, sizeof host)) {
        std::snprintf(text, sizeof text, "Directory of %s", host);
        line(text);
    }
    dos::FindData found;
    uint32_t count = 0;
    // The search state travels in found, so the same object must be passed to each find_next. Any
    // error ends the loop, whether the entries have run out or the search failed; an empty result
    // prints 0 entries. Ordinary files match without being asked for, while the three attribute
    // bits add directories, hidden and system files.
    for (dos::Error error = dos::find_first("*.*", dos::ATTR_DIRECTORY | dos::ATTR_HIDDEN | dos::ATTR_SYSTEM, found);
         error == dos::ERROR_NONE; error = dos::find_next(found)) {
        // letters and bits are parallel and must keep the same order. Attributes 0x21, read-only
        // plus archive, show as "R---A".
        char attributes[6] = "-----";
        const char letters[] = "RHSDA";
        const uint8_t bits[] = {dos::ATTR_READ_ONLY, dos::ATTR_HIDDEN, dos::ATTR_SYSTEM, dos::ATTR_DIRECTORY,
                                dos::ATTR_ARCHIVE};
        for (int i = 0; i < 5; ++i) {
            if (found.attributes & bits[i]) attributes[i] = letters[i];
        }
        // A null size marks a file, whose text is then built in size_text.
        const char* size = found.attributes & dos::ATTR_DIRECTORY ? "<DIR>" : nullptr;
        char size_text[16];
        if (size == nullptr) {
            // The ">4G" format has no conversion, so the size argument is simply ignored.
            std::snprintf(size_text, sizeof size_text, found.size_overflow ? ">4G" : "%lu",
                          static_cast<unsigned long>(found.size));
            size = size_text;
        }
        // Unpacks the stamp fields in place: time 0x6DA0 gives 13 and 45, shown as 13:45. The
        // two-second field is not shown.
        std::snprintf(text, sizeof text, "  %-12s %10s  %04u-%02u-%02u %02u:%02u  %s", found.name, size,
                      1980u + (found.date >> 9), (found.date >> 5) & 15u, found.date & 31u, found.time >> 11,
                      (found.time >> 5) & 63u, attributes);
        line(text);
        ++count;
    }
    // A paragraph is 16 bytes, so 40960 paragraphs would be 640 KB.
    std::snprintf(text, sizeof text, "%u entries, %lu paragraphs of memory free", count,
                  static_cast<unsigned long>(dos::largest_free_paragraphs()));
    line(text);
    dos::terminate(0);
}
