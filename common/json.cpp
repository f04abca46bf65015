// The JSON writer and the listing document.
#include "common/json.h"

#include <cstdio>

#include "dos/names.h"

namespace common {

// Builds JSON by appending to one string, and renders a run's listing through it. Each value or
// key first passes through before_value(), which adds a comma unless the item is the first in its
// container, follows a key or stands at top level. Begin calls push a flag onto filled_ and end
// calls pop it, so they must be paired, innermost first.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!filled_.empty()) {
        if (filled_.back()) out_ += ',';
        filled_.back() = true;
    }
}

void JsonWriter::begin_object() {
    before_value();
    out_ += '{';
    filled_.push_back(false);
}

void JsonWriter::end_object() {
    filled_.pop_back();
    out_ += '}';
}

void JsonWriter::begin_array() {
    before_value();
    out_ += '[';
    filled_.push_back(false);
}

void JsonWriter::end_array() {
    filled_.pop_back();
    out_ += ']';
}

void JsonWriter::key(std::string_view name) {
    // string() must run before after_key_ is set: the comma then goes ahead of the name, and none
    // comes between the colon and the value, as in {"a":1,"b":2}.
    string(name);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view cp437) {
    before_value();
    out_ += '"';
    for (const char ch : cp437) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out_ += escaped;
        } else if (c < 0x80) {
            out_ += ch;
        } else {
            dos::names::append_utf8(out_, dos::names::cp437_to_unicode(c));
        }
    }
    out_ += '"';
}

void JsonWriter::number(uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

std::string iso_date_time(uint16_t dos_date, uint16_t dos_time) {
    char text[24];
    // Date 0x5A21 with time 0x6C2F gives 2025-01-01T13:33:30; seconds are stored halved, so 15
    // means 30. Fields are not range-checked: a zero date and time give 1980-00-00T00:00:00.
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", 1980u + (dos_date >> 9),
                  (dos_date >> 5) & 0x0Fu, dos_date & 0x1Fu, dos_time >> 11, (dos_time >> 5) & 0x3Fu,
                  (dos_time & 0x1Fu) * 2u);
    return text;
}

JsonArchive& JsonListing::add_archive(std::string path, const char* format) {
    archives.push_back(JsonArchive{std::move(path), format, std::nullopt, {}});
    // The format pointer is stored without copying its text, so that text must outlive the
    // listing. The returned reference holds only until the next add_archive, which may move the
    // vector's elements.
    return archives.back();
}

std::string JsonListing::render(uint8_t exit_code) const {
    JsonWriter w;
    w.begin_object();
    w.key("program");
    w.string(program);
    w.key("version");
    w.string(ARCHIVERS_VERSION);
    w.key("exit_code");
    w.number(exit_code);
    w.key("archives");
    w.begin_array();
    for (const JsonArchive& a : archives) {
        w.begin_object();
        w.key("path");
        w.string(a.path);
        w.key("format");
        w.string(a.format);
        w.key("comment");
        if (a.comment) {
            w.string(*a.comment);
        } else {
            w.null();
        }
        w.key("entries");
        w.begin_array();
        for (const JsonEntry& e : a.entries) {
            w.begin_object();
            w.key("name");
            w.string(e.name);
            // An entry's absent directory or comment leaves out the key itself, whereas an archive
            // without a comment still gets the key, with null.
            if (e.directory) {
                w.key("directory");
                w.string(*e.directory);
            }
            w.key("size");
            w.number(e.size);
            w.key("packed_size");
            w.number(e.packed_size);
            w.key("method");
            w.string(e.method);
            w.key("method_code");
            w.number(e.method_code);
            w.key("date");
            w.string(iso_date_time(e.dos_date, e.dos_time));
            w.key("attributes");
            w.number(e.attributes);
            w.key("crc");
            w.number(e.crc);
            w.key("encrypted");
            w.boolean(e.encrypted);
            if (e.comment) {
                w.key("comment");
                w.string(*e.comment);
            }
            w.end_object();
        }
        w.end_array();
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.text() + "\n";
}

}  // namespace common
