// A small reader of JSON documents for the tests of the "--json" listings: a
// strict parser into a tree (so that a document that parses here is checked field
// by field), and the same document handed to python3's json.tool, an independent
// parser.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    uint64_t number = 0;  // non-negative integers only, as the listings write them
    std::string string;   // UTF-8
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;
    std::vector<std::string> keys;  // the object's keys in document order

    bool has(const std::string& key) const { return object.count(key) != 0; }
    // The member; fails the parse check (throws) when missing.
    const JsonValue& operator[](const std::string& key) const;
};

// Throws std::runtime_error (with the offset) unless text is one JSON value
// followed only by white space.
JsonValue parse_json(const std::string& text);

// True when `python3 -m json.tool` accepts the text.
bool python_json_accepts(const std::string& text);

}  // namespace test_support
