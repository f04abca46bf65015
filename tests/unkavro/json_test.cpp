// "unkavro --json": the document against the -v listing, the ends of a run, and
// names and comments that are not plain ASCII.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/harness/harness.h"
#include "tests/support/json_value.h"
#include "tests/zipfix/fixtures.h"
#include "zip_builder.h"

namespace {

using test_support::JsonValue;
using test_support::parse_json;

harness::RunResult run(const harness::Sandbox& box, const std::vector<std::string>& args) {
    return box.run(UNKAVRO_EXE, args);
}

// Each member line of the -v listing as "archive|length|method|size|date|time|crc|*|name".
std::vector<std::string> listing_rows(const std::string& output) {
    std::vector<std::string> rows;
    std::istringstream lines(output);
    std::string line, archive;
    bool in_table = false;
    while (std::getline(lines, line)) {
        // The listing ends its lines with CR LF. Left in place, the CR would end up in the archive
        // path taken below and no row would equal the document's.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The prefix is 22 characters long, so the rest of the line is the archive's path. It
        // holds for the rows that follow until the next archive is announced, which is how one
        // output yields rows for several archives.
        if (line.rfind("Searching ZIP archive ", 0) == 0) archive = line.substr(22);
        // The rule under the heading opens the table and the rule above the totals closes it, so
        // neither heading nor totals become rows. Two archives toggle the flag four times.
        if (line.rfind(" ------", 0) == 0) {
            in_table = !in_table;
            continue;
        }
        if (!in_table) continue;
        std::istringstream f(line);
        std::string length, method, size, ratio, date, time, crc, attrs, name;
        // Fields are split at blanks, so this works for names without spaces. The ratio is read
        // just to step over it: the document has no such field to compare.
        f >> length >> method >> size >> ratio >> date >> time >> crc >> attrs >> name;
        rows.push_back(archive + "|" + length + "|" + method + "|" + size + "|" + date + "|" + time + "|" + crc + "|" +
                       (attrs.find('*') != std::string::npos ? "*" : "") + "|" + name);
    }
    return rows;
}

// Rebuilds the listing's row text from the parsed document, in document order and without sorting,
// so comparing the two vectors checks the order of archives and members as well as their fields.
std::vector<std::string> document_rows(const JsonValue& doc) {
    std::vector<std::string> rows;
    for (const JsonValue& a : doc["archives"].array) {
        EXPECT_EQ(a["format"].string, "zip");
        for (const JsonValue& e : a["entries"].array) {
            // The date is cut by position: "1999-12-31T23:59:58" gives "12-31-99" and "23:59",
            // with the seconds dropped because the listing has none. A string shorter than five
            // characters would make substr throw.
            const std::string& d = e["date"].string;
            char crc[16];
            // The document holds the CRC as a number and the listing as eight upper-case hex
            // digits, so 43981 must become "0000ABCD". The cast matches the argument to %llX.
            std::snprintf(crc, sizeof crc, "%08llX", static_cast<unsigned long long>(e["crc"].number));
            rows.push_back(a["path"].string + "|" + std::to_string(e["size"].number) + "|" + e["method"].string + "|" +
                           std::to_string(e["packed_size"].number) + "|" + d.substr(5, 2) + "-" + d.substr(8, 2) +
                           "-" + d.substr(2, 2) + "|" + d.substr(11, 5) + "|" + crc + "|" +
                           (e["encrypted"].boolean ? "*" : "") + "|" + e["name"].string);
        }
    }
    return rows;
}

zipbuild::Member member(const std::string& name, const std::string& data) {
    zipbuild::Member m;
    m.name = name;
    m.data = data;
    return m;
}

// Hands over both forms of the member, the original bytes as data and the compressed ones as
// packed, so the test needs no compressor of its own. Method and flags must come from the same
// fixture, since they tell a reader how to unpack those bytes.
zipbuild::Member from_fixture(const zipfix::Fixture& f) {
    zipbuild::Member m;
    m.name = f.name;
    m.method = f.method;
    m.flags = f.flags;
    m.data.assign(f.original.begin(), f.original.end());
    m.packed = std::string(f.compressed.begin(), f.compressed.end());
    return m;
}

TEST(UnkavroJson, AgreesWithTheListingForEachArchiveOfAWildcard) {
    harness::Sandbox box;
    zipbuild::Archive methods;
    methods.members.push_back(from_fixture(zipfix::shrunk_fixtures().front()));
    for (const zipfix::Fixture& f : zipfix::reduced_fixtures()) {
        // The shrunk member is already there, so at most four reduced ones join it. With the
        // imploded one the archive has six members at most.
        if (methods.members.size() < 5) methods.members.push_back(from_fixture(f));
    }
    methods.members.push_back(from_fixture(zipfix::imploded_fixtures().front()));
    methods.comment = "the methods";
    box.write_file("METHODS.ZIP", zipbuild::build(methods));
    zipbuild::Archive other;
    other.members.push_back(member("PLAIN.TXT", "plain text"));
    zipbuild::Member secret = member("SECRET.TXT", "hidden words");
    secret.date = zipbuild::dos_date(1999, 12, 31);
    secret.external_attributes = 0x23;
    secret.password = "pw";
    secret.comment = "a note";
    // DOS times count seconds in steps of two, so an even second is needed for the exact match on
    // 23:59:58 below.
    secret.time = zipbuild::dos_time(23, 59, 58);
    other.members.push_back(secret);
    box.write_file("OTHER.ZIP", zipbuild::build(other));

    const harness::RunResult plain = run(box, {"-v", "*.ZIP"});
    const harness::RunResult json = run(box, {"--json", "*.ZIP"});
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    EXPECT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_EQ(json.errors, "");
    EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
    const JsonValue doc = parse_json(json.output);
    EXPECT_EQ(doc["program"].string, "unkavro");
    // This has to be an ASSERT, as both archives are indexed further down.
    ASSERT_EQ(doc["archives"].array.size(), 2u);
    const std::vector<std::string> rows = listing_rows(plain.output);
    // The 2 stands for PLAIN.TXT and SECRET.TXT. Without this count, two empty row lists would
    // compare equal and the next check would pass on nothing.
    EXPECT_EQ(rows.size(), methods.members.size() + 2) << plain.output;
    EXPECT_EQ(document_rows(doc), rows);
    EXPECT_EQ(doc["archives"].array[0]["comment"].string, "the methods");
    // OTHER.ZIP was given no archive comment, and that is reported as null, not as an empty
    // string.
    EXPECT_EQ(doc["archives"].array[1]["comment"].kind, JsonValue::Kind::null);
    const JsonValue& s = doc["archives"].array[1]["entries"].array[1];
    EXPECT_EQ(s["date"].string, "1999-12-31T23:59:58");
    EXPECT_EQ(s["attributes"].number, 0x23u);
    EXPECT_EQ(s["comment"].string, "a note");
    EXPECT_EQ(s["method_code"].number, 0u);
}

// A damaged or missing archive ends as the listing does; the listing's message
// goes to standard error; a test run gets the usage screen and no document.
TEST(UnkavroJson, RunsThatFailKeepTheListingsExitCodeAndMessage) {
    zipbuild::Archive good;
    good.members.push_back(member("ONE.TXT", "one"));
    const std::string bytes = zipbuild::build(good);
    zipbuild::Archive shifted = good;
    shifted.central_offset_shift = 7;
    // Empty bytes mean that no X.ZIP is written. The args leave out --json and -v because the loop
    // puts each in front of the same list, and document tells whether standard output should hold
    // JSON at all.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> args;
        int exit_code;
        const char* message_part;
        bool document;
    };
    const Case cases[] = {
        {"damaged directory", zipbuild::build(shifted), {"X.ZIP"}, 11,
         "is not a ZIP archive, or it is damaged", true},
        {"no such archive", "", {"NONE.ZIP"}, 9, "No archive matches", true},
        {"a test run", bytes, {"-t", "X.ZIP"}, 10, "Usage:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Sandbox box;
        if (!c.bytes.empty()) box.write_file("X.ZIP", c.bytes);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--json");
        const harness::RunResult json = run(box, args);
        EXPECT_EQ(json.exit_code, c.exit_code) << json.errors;
        EXPECT_NE(json.errors.find(c.message_part), std::string::npos) << json.errors;
        if (!c.document) {
            EXPECT_EQ(json.output, "");
            continue;
        }
        std::vector<std::string> listing = c.args;
        listing.insert(listing.begin(), "-v");
        const harness::RunResult plain = run(box, listing);
        EXPECT_EQ(plain.exit_code, c.exit_code) << plain.output;
        // The whole error text of the JSON run must occur as one piece in the listing's output. An
        // empty text would be found too, so the message_part check above is what proves that there
        // is a message.
        EXPECT_NE(plain.output.find(json.errors), std::string::npos) << plain.output;
        EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
        // The document repeats the exit status of the process: 11 for the damaged archive, 9 for
        // the missing one.
        EXPECT_EQ(parse_json(json.output)["exit_code"].number, static_cast<uint64_t>(c.exit_code));
    }
}

TEST(UnkavroJson, NamesAndCommentsLeaveAsEscapedUtf8) {
    harness::Sandbox box;
    zipbuild::Archive a;
    // The name mixes one byte above ASCII (0x81, u-umlaut in code page 437), an escape character,
    // a quote and a backslash, so each kind of JSON string handling is met once.
    a.members.push_back(member("\x81\x1B[2J\"\\.TXT", "x"));
    a.members.back().comment = "\x9B\r\n";
    a.comment = "\x01\xE1";
    box.write_file("X.ZIP", zipbuild::build(a));
    const harness::RunResult json = run(box, {"--json", "X.ZIP"});
    ASSERT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_NE(json.output.find("\"name\":\"\xC3\xBC\\u001b[2J\\\"\\\\.TXT\""), std::string::npos) << json.output;
    EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
    // Taken by value: the parsed document is a temporary that is gone after this statement, so a
    // reference into it would dangle.
    const JsonValue archive = parse_json(json.output)["archives"].array[0];
    // Byte 0x01 stays the control character and does not turn into the picture code page 437 has
    // for it, while 0xE1 becomes sharp s.
    EXPECT_EQ(archive["comment"].string, "\x01\xC3\x9F");
    EXPECT_EQ(archive["entries"].array[0]["comment"].string, "\xC2\xA2\r\n");
}

}  // namespace
