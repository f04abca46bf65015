// The strict JSON reader of the tests.
#include "tests/support/json_value.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace test_support {
namespace {

// Reads one JSON text by recursive descent and builds a JsonValue tree from it. document() calls
// value(), which picks the kind from the next character and calls itself for the members of
// objects and arrays, while string(), word() and the digit loop read the leaves. They share the
// offset at_, which moves forward through text_. Whatever does not fit throws through fail(), so a
// half-built tree is not returned.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    JsonValue document() {
        JsonValue v = value();
        space();
        if (at_ != text_.size()) fail("text after the document");
        return v;
    }

private:
    // The offset is where reading stands. string() has already stepped past a byte when it refuses
    // it, so a raw control byte at offset 5 is reported at offset 6.
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " at offset " + std::to_string(at_));
    }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    // Skips white space first, so on return at_ is on the character that was seen and the caller
    // can pass it with a plain ++at_.
    char peek() {
        space();
        if (at_ >= text_.size()) fail("unexpected end");
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c) fail("unexpected character");
        ++at_;
    }
    // The caller has seen just the first letter. Text cut short, such as "tru", compares unequal,
    // and letters left after the word fail later, where a comma, a bracket or the end is due.
    void word(const char* w, JsonValue& v, JsonValue::Kind kind, bool b) {
        const std::string s(w);
        if (text_.compare(at_, s.size(), s) != 0) fail("bad word");
        at_ += s.size();
        v.kind = kind;
        v.boolean = b;
    }
    JsonValue value() {
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            v.kind = JsonValue::Kind::object;
            ++at_;
            if (peek() == '}') {
                ++at_;
                return v;
            }
            for (;;) {
                // A trailing comma is refused here: after the comma in {"a":1,} the next character
                // is a brace, not a quote.
                if (peek() != '"') fail("key expected");
                std::string key = string();
                expect(':');
                // Must come before the insertion below, which would silently replace the first
                // value and list the key twice in keys.
                if (v.object.count(key)) fail("repeated key");
                v.keys.push_back(key);
                v.object[key] = value();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::array;
            ++at_;
            if (peek() == ']') {
                ++at_;
                return v;
            }
            for (;;) {
                v.array.push_back(value());
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::string;
            v.string = string();
            return v;
        }
        if (c == 't') return word("true", v, JsonValue::Kind::boolean, true), v;
        if (c == 'f') return word("false", v, JsonValue::Kind::boolean, false), v;
        if (c == 'n') return word("null", v, JsonValue::Kind::null, false), v;
        // A minus sign ends here too, as numbers are unsigned.
        if (c < '0' || c > '9') fail("value expected");
        if (c == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' && text_[at_ + 1] <= '9') fail("leading zero");
        v.kind = JsonValue::Kind::number;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') v.number = v.number * 10 + (text_[at_++] - '0');
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) fail("not an integer");
        return v;
    }
    // Up to 0x7F one byte, up to 0x7FF two, above that three: 0xE9 becomes C3 A9 and 0x20AC
    // becomes E2 82 AC.
    static void append_utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) fail("unterminated string");
            // Read directly and not through peek(), because blanks inside a string are part of it.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("raw control byte in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) fail("unterminated escape");
            const char e = text_[at_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (at_ + 4 > text_.size()) fail("short \\u escape");
                    const std::string hex = text_.substr(at_, 4);
                    char* end = nullptr;
                    // strtoul stops at the first character it cannot use, so "12G4" leaves end two
                    // characters in and is refused.
                    const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
                    if (end != hex.c_str() + 4) fail("bad \\u escape");
                    at_ += 4;
                    append_utf8(out, static_cast<uint32_t>(cp));
                    break;
                }
                default: fail("bad escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

// Uses find because the map's own operator[] would insert a missing key and cannot be called on a
// const object. A value that is not an object has an empty map and throws as well.
const JsonValue& JsonValue::operator[](const std::string& key) const {
    const auto found = object.find(key);
    if (found == object.end()) throw std::runtime_error("missing member \"" + key + "\"");
    return found->second;
}

JsonValue parse_json(const std::string& text) { return Parser(text).document(); }

bool python_json_accepts(const std::string& text) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("json_check_" + std::to_string(getpid()) + ".json");
    {
        // The inner block closes the stream, so the bytes are in the file before python3 opens it.
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    const std::string command = "python3 -m json.tool '" + file.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::filesystem::remove(file);
    // A python3 that cannot be started also gives a nonzero status and so counts as a refusal.
    return status == 0;
}

}  // namespace test_support
