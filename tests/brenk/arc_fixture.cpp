// The archive tests' builder, reader and runner.
#include "tests/brenk/arc_fixture.h"

#include <sys/stat.h>

#include <cstring>

#include "tests/support/bytes.h"

namespace brenk_test {

namespace {

using test_support::put16;
using test_support::put32;
uint16_t get16(const std::string& s, size_t at) {
    return test_support::get16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
uint32_t get32(const std::string& s, size_t at) {
    return test_support::get32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

}  // namespace

Entry stored(const std::string& name, const std::string& data) {
    Entry e;
    e.name = name;
    e.data = data;
    return e;
}

std::string arc_entry(const Entry& e) {
    std::string s;
    s += '\x1A';
    s += static_cast<char>(e.method);
    std::string field = e.name;
    field += '\0';
    field += e.name_tail;
    field.resize(13, '\0');
    s += field;
    const uint32_t size = e.size.value_or(static_cast<uint32_t>(e.data.size()));
    put32(s, size);
    put16(s, e.date);
    put16(s, e.time);
    put16(s, e.crc.value_or(crc16_of(e.data)));
    if (e.method != 1) put32(s, e.length.value_or(static_cast<uint32_t>(e.data.size())));
    return s + e.data;
}

std::string arc_archive(const std::vector<Entry>& entries) {
    std::string s;
    for (const Entry& e : entries) s += arc_entry(e);
    return s + std::string("\x1A\x00", 2);
}

std::string pad32(const std::string& text) {
    std::string s = text.substr(0, 32);
    s.resize(32, ' ');
    return s;
}

std::string with_comments(const std::string& archive, const std::vector<std::string>& comments,
                          const std::string& archive_comment) {
    std::string s = archive;
    if (!archive_comment.empty()) s += pad32(archive_comment);
    const uint32_t offset = static_cast<uint32_t>(s.size());
    std::string header(32, ' ');
    if (!comments.empty()) {
        header[0] = '\x01';
        header[1] = 'c';  // check bytes: never tested by readers
        header[2] = 'k';
    }
    if (!archive_comment.empty()) header[3] = '\0';
    s += header;
    for (const std::string& c : comments) s += pad32(c);
    s += "JX\xAA\x55";
    put32(s, offset);
    return s;
}

Parsed parse_arc(const std::string& b) {
    Parsed p;
    size_t at = 0;
    for (;;) {
        if (at + 2 > b.size()) {
            p.error = "cut before a header";
            return p;
        }
        if (b[at] != '\x1A') {
            p.error = "no marker at " + std::to_string(at);
            return p;
        }
        const uint8_t method = static_cast<uint8_t>(b[at + 1]);
        if (method == 0) {
            at += 2;
            break;
        }
        const size_t header = method == 1 ? 25 : 29;
        if (at + header > b.size()) {
            p.error = "cut in a header";
            return p;
        }
        ParsedEntry e;
        e.method = method;
        e.name_field = b.substr(at + 2, 13);
        e.name = e.name_field.substr(0, e.name_field.find('\0'));
        e.size = get32(b, at + 15);
        e.date = get16(b, at + 19);
        e.time = get16(b, at + 21);
        e.crc = get16(b, at + 23);
        e.length = method == 1 ? e.size : get32(b, at + 25);
        e.header_size = header;
        at += header;
        if (at + e.size > b.size()) {
            p.error = "cut in data";
            return p;
        }
        e.data = b.substr(at, e.size);
        at += e.size;
        p.entries.push_back(e);
    }
    if (at == b.size()) return p;
    // What follows the end marker must be exactly one comment area.
    if (b.size() < at + 40 || b.compare(b.size() - 8, 4, "JX\xAA\x55") != 0) {
        p.error = "bytes after the end marker";
        return p;
    }
    p.has_area = true;
    const uint32_t offset = get32(b, b.size() - 4);
    if (offset + 32 > b.size() - 8) {
        p.error = "comment offset out of range";
        return p;
    }
    const std::string header = b.substr(offset, 32);
    if (header[3] == '\0') p.archive_comment = b.substr(offset - 32, 32);
    if (static_cast<uint8_t>(header[0]) <= 1) {
        p.has_file_comments = true;
        for (size_t r = offset + 32; r + 32 <= b.size() - 8; r += 32) p.comments.push_back(b.substr(r, 32));
    }
    const size_t area_start = offset - (p.archive_comment.empty() ? 0 : 32);
    const size_t records = p.has_file_comments ? p.comments.size() : 0;
    if (area_start != at || offset + 32 + records * 32 + 8 != b.size()) p.error = "comment area misplaced";
    return p;
}

std::vector<std::string> names_of(const Parsed& parsed) {
    std::vector<std::string> names;
    for (const ParsedEntry& e : parsed.entries) names.push_back(e.name);
    return names;
}

harness::RunResult run_brenk(const harness::Sandbox& box, const std::vector<std::string>& args,
                             const harness::RunOptions& options) {
    return box.run(BRENK_EXE, args, options);
}

std::string after_banner(const std::string& output) {
    const size_t end = output.find("\r\n");
    return end == std::string::npos ? output : output.substr(end + 2);
}

void put_file(harness::Sandbox& box, const std::string& name, const std::string& bytes, uint16_t date,
              uint16_t time) {
    box.write_file(name, bytes);
    box.set_dos_time(name, date, time);
}

int64_t mtime_of(const harness::Sandbox& box, const std::string& name) {
    struct stat st {};
    if (::stat(box.path(name).c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace brenk_test
