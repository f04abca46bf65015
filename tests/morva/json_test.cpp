// "morva --json l": the document against the program's own listing, the ends of
// a run, and names that are not plain ASCII.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/morva/morva_cli.h"
#include "tests/support/json_value.h"

namespace {

using morva_test::ArchiveBuilder;
using morva_test::run_morva;
using test_support::JsonValue;
using test_support::parse_json;

// One entry as the text listing shows it: archive, directory, name, the size
// columns ("<DIR>" for a subdirectory), date, time, type and CRC.
std::vector<std::string> listing_rows(const std::string& output) {
    std::vector<std::string> rows;
    std::istringstream lines(output);
    std::string line, archive, directory;
    while (std::getline(lines, line)) {
        // The program ends its lines with CR LF and getline strips just the LF; a CR left on a
        // Directory line would become part of the directory name in each row under it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Listing archive: ", 0) == 0) {
            // The prefix is 17 characters long, and the name runs up to the first four blanks in a
            // row. This name and the directory stay in force for the entry lines below until the
            // next such heading replaces them.
            archive = line.substr(17, line.find("    ") - 17);
        } else if (line.rfind("Directory: ", 0) == 0) {
            directory = line.substr(11);
        } else if (line.size() > 14 && line[0] == ' ' && line.rfind(" Filename", 0) != 0 &&
                   line.find("file(s)") == std::string::npos) {
            // For a column of blanks the search gives npos, and npos + 1 wraps to 0, so an absent
            // extension comes out as an empty string.
            auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
            const std::string base = trim(line.substr(1, 8));
            const std::string ext = trim(line.substr(10, 3));
            std::istringstream rest(line.substr(14));
            std::string sizes, word, attrs, date, time, type, crc;
            rest >> word;
            sizes = word;
            // A file has two size columns, a subdirectory the one word <DIR>; reading a second
            // word there would swallow the attributes and shift each field after them.
            if (word != "<DIR>") {
                rest >> word;
                sizes += " " + word;
            }
            rest >> attrs >> date >> time >> type >> crc;
            rows.push_back(archive + "|" + directory + "|" + base + (ext.empty() ? "" : "." + ext) + "|" + sizes +
                           "|" + date + " " + time + "|" + type + "|" + crc);
        }
    }
    return rows;
}

// The same rows from the document.
std::vector<std::string> document_rows(const JsonValue& doc) {
    std::vector<std::string> rows;
    for (const JsonValue& a : doc["archives"].array) {
        EXPECT_EQ(a["format"].string, "mrv");
        for (const JsonValue& e : a["entries"].array) {
            const std::string& d = e["date"].string;  // YYYY-MM-DDTHH:MM:SS
            char text[64];
            // The listing puts the month first and cuts the year to two digits, so
            // 2021-03-04T14:05:38 becomes 03-04-21 14:05:38. Rows are compared as text, so padding
            // counts too: method 2 must come out as 02 and CRC 0x1234 as 00001234.
            std::snprintf(text, sizeof text, "%s-%s-%s %s|%02llu|%08llX", d.substr(5, 2).c_str(),
                          d.substr(8, 2).c_str(), d.substr(2, 2).c_str(), d.substr(11).c_str(),
                          static_cast<unsigned long long>(e["method_code"].number),
                          static_cast<unsigned long long>(e["crc"].number));
            // 0x10 is the DOS directory attribute. With it set, the document's sizes are passed
            // over, as the listing has no numbers to compare them with.
            const bool dir = (e["attributes"].number & 0x10) != 0;
            const std::string sizes = dir ? "<DIR>" : std::to_string(e["size"].number) + " " +
                                                          std::to_string(e["packed_size"].number);
            rows.push_back(a["path"].string + "|" + e["directory"].string + "|" + e["name"].string + "|" + sizes +
                           "|" + text);
        }
    }
    return rows;
}

TEST(MorvaJson, AgreesWithTheListingForEachArchiveOfAWildcard) {
    harness::Sandbox box;
    morva_test::put_file(box, "READ.ME", morva_test::text_bytes(5000));
    morva_test::put_file(box, "NOISE.BIN", morva_test::noise_bytes(700));
    box.make_dir("SUB");
    morva_test::put_file(box, "SUB/DEEP.TXT", morva_test::text_bytes(3000, 7));
    ASSERT_EQ(run_morva(box, {"a", "FIRST", "READ.ME", "NOISE.BIN", "SUB\\*.*"}).exit_code, 0);
    ArchiveBuilder second;
    second.header().directory("").file("PLAIN.TXT", "stored").subdirectory("INNER");
    // ODD.DAT states method 2 and a CRC that is not that of "abc"; listing must still end with
    // code 0 and show both fields as the record has them.
    second.raw_entry("ODD.DAT", 2, 3, 3, 0x1234, "abc").directory("INNER").file("X", "").end();
    box.write_file("SECOND.MRV", second.bytes);

    const harness::RunResult plain = run_morva(box, {"l", "*.MRV"});
    const harness::RunResult json = run_morva(box, {"--json", "l", "*.MRV"});
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    EXPECT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_EQ(json.errors, "");
    EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
    const JsonValue doc = parse_json(json.output);
    EXPECT_EQ(doc["program"].string, "morva");
    EXPECT_EQ(doc["exit_code"].number, 0u);
    // This has to be an ASSERT: the lines below index archives 0 and 1, which would be out of
    // range with fewer.
    ASSERT_EQ(doc["archives"].array.size(), 2u);
    EXPECT_EQ(doc["archives"].array[0]["comment"].kind, JsonValue::Kind::null);
    const std::vector<std::string> rows = listing_rows(plain.output);
    // Three entries come from FIRST and four from SECOND. Without this count, two empty lists
    // would compare equal below and the test would pass with nothing read.
    EXPECT_EQ(rows.size(), 7u) << plain.output;
    EXPECT_EQ(document_rows(doc), rows);
    // The fields the listing shows only in part.
    const JsonValue& odd = doc["archives"].array[1]["entries"].array[2];
    EXPECT_EQ(odd["name"].string, "ODD.DAT");
    EXPECT_EQ(odd["method"].string, "Unknown");
    EXPECT_EQ(odd["attributes"].number, 0x20u);
    EXPECT_EQ(odd["encrypted"].boolean, false);
    EXPECT_FALSE(odd.has("comment"));
}

// Every way a listing ends keeps its exit code, says it in the document and puts
// the listing's message on standard error; a command other than list gets no
// document.
TEST(MorvaJson, RunsThatFailKeepTheListingsExitCodeAndMessage) {
    ArchiveBuilder good;
    good.header().directory("").file("ONE.TXT", "first").file("TWO.TXT", "second").end();
    // Twenty bytes off the end take the 4-byte end record, the 6 bytes of "second" and the last 10
    // of TWO.TXT's 32-byte record. ONE.TXT stays whole, so one entry is listed before the damage
    // is met.
    const std::string cut = good.bytes.substr(0, good.bytes.size() - 20);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> args;
        int exit_code;
        const char* message;
        size_t entries;  // listed before the run ended (SIZE_MAX: no document)
    };
    const Case cases[] = {
        {"damaged after an entry", cut, {"l", "X"}, 22, "Archive is damaged!\r\n", 1},
        {"not an archive", "just text, no header", {"l", "X"}, 20, "This is not a MRV archive!\r\n", 0},
        {"no such archive", "", {"l", "NONE"}, 21, "Archive not found!\r\n", 0},
        {"another command", good.bytes, {"t", "X"}, 4, "Invalid command: T\r\n", SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Sandbox box;
        if (!c.bytes.empty()) box.write_file("X.MRV", c.bytes);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--json");
        const harness::RunResult json = run_morva(box, args);
        EXPECT_EQ(json.exit_code, c.exit_code);
        EXPECT_EQ(json.errors, c.message);
        // The t command works without --json, so a plain run would not fail in the same way; the
        // loop moves on before making one.
        if (c.entries == SIZE_MAX) {
            EXPECT_EQ(json.output, "");
            continue;
        }
        // The listing itself ends the same way, with the same last words.
        const harness::RunResult plain = run_morva(box, c.args);
        EXPECT_EQ(plain.exit_code, c.exit_code) << plain.output;
        EXPECT_TRUE(plain.output.ends_with(c.message)) << plain.output;
        EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
        const JsonValue doc = parse_json(json.output);
        EXPECT_EQ(doc["exit_code"].number, static_cast<uint64_t>(c.exit_code));
        size_t listed = 0;
        // The sum is 0 both for an empty array and for an archive without entries, so a run that
        // fails early may report either.
        for (const JsonValue& a : doc["archives"].array) listed += a["entries"].array.size();
        EXPECT_EQ(listed, c.entries);
    }
}

// Code page 437 bytes leave as UTF-8, control bytes and the two characters JSON
// quotes as escapes: no byte of a name reaches the document raw.
TEST(MorvaJson, NamesLeaveAsEscapedUtf8) {
    harness::Sandbox box;
    ArchiveBuilder b;
    // Code page 437 has a-umlaut at 0x84, C-cedilla at 0x80 and the cent sign at 0x9B; in UTF-8
    // these are C3 A4, C3 87 and C2 A2.
    b.header().directory("\x84T").file("\x80\x01\x7F\"\\.\x9B", "x").end();
    box.write_file("X.MRV", b.bytes);
    const harness::RunResult json = run_morva(box, {"--json", "l", "X"});
    ASSERT_EQ(json.exit_code, 0) << json.errors;
    // The raw output is searched here, since parsing turns the escapes back into bytes and so
    // cannot show how they were written.
    EXPECT_NE(json.output.find("\"name\":\"\xC3\x87\\u0001\\u007f\\\"\\\\.\xC2\xA2\""), std::string::npos) << json.output;
    EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
    const JsonValue e = parse_json(json.output)["archives"].array[0]["entries"].array[0];
    EXPECT_EQ(e["name"].string, "\xC3\x87\x01\x7F\"\\.\xC2\xA2");
    EXPECT_EQ(e["directory"].string, "\\\xC3\xA4T");
}

}  // namespace
