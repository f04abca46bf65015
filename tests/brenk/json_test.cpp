// "brenk --json v": the document against the V listing, failing runs, and names
// and comments that are not plain ASCII.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/brenk/arc_fixture.h"
#include "tests/support/json_value.h"

namespace {

using brenk_test::run_brenk;
using test_support::JsonValue;
using test_support::parse_json;

// Each entry line of the listing as "name|length|method|size|date|time|crc".
std::vector<std::string> listing_rows(const std::string& output) {
    // The number of dash rules seen so far tells where a line stands: before the first are the
    // banner and headings, between the two are the entries, after the second are the totals.
    // Output without a rule, such as a lone error message, gives no rows.
    std::vector<std::string> rows;
    std::istringstream lines(output);
    std::string line;
    int rules = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("----", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules != 1) continue;
        // Splitting at whitespace copes with columns that widen under long numbers, but it needs a
        // name without spaces and a value in each column. The ratio is read to keep the later
        // fields in step, then dropped, because document_rows has no counterpart for it.
        std::istringstream f(line);
        std::string name, length, method, size, ratio, date, time, crc;
        f >> name >> length >> method >> size >> ratio >> date >> time >> crc;
        rows.push_back(name + "|" + length + "|" + method + "|" + size + "|" + date + "|" + time + "|" + crc);
    }
    return rows;
}

// Joins the JSON fields into the same form as listing_rows, so comparing the two vectors checks
// values, count and order at once.
std::vector<std::string> document_rows(const JsonValue& archive) {
    std::vector<std::string> rows;
    for (const JsonValue& e : archive["entries"].array) {
        // The pieces are cut by position: 1991-05-17, one separator and 13:45:30 become
        // "05-17-91|13:45:30". A date shorter than 11 characters makes substr throw
        // std::out_of_range.
        const std::string& d = e["date"].string;
        char crc[8];
        std::snprintf(crc, sizeof crc, "%04llX", static_cast<unsigned long long>(e["crc"].number));
        rows.push_back(e["name"].string + "|" + std::to_string(e["size"].number) + "|" + e["method"].string + "|" +
                       std::to_string(e["packed_size"].number) + "|" + d.substr(5, 2) + "-" + d.substr(8, 2) + "-" +
                       d.substr(2, 2) + "|" + d.substr(11) + "|" + crc);
    }
    return rows;
}

// One element per archive the name matches, in the order of the search, each
// agreeing entry by entry with the V listing of that archive alone.
TEST(BrenkJson, AgreesWithTheListingOfEachArchive) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::string> paths;
    };
    // W is created before V below, so the expected order V, W is not the order of creation. The
    // lower-case pattern must still find SUB/Z.ARC.
    const Case cases[] = {
        {"one archive", "W", {"W.ARC"}},
        {"two archives by wildcard", "*", {"V.ARC", "W.ARC"}},
        {"a wildcard with a directory", "sub/?.arc", {"SUB/Z.ARC"}},
    };
    harness::Sandbox box;
    brenk_test::put_file(box, "TEXT.TXT", std::string(4000, 'a') + "tail");
    brenk_test::put_file(box, "RUNS.DAT", std::string(300, '\x07') + std::string(300, 'x'));
    brenk_test::put_file(box, "TINY.TXT", "ab");
    ASSERT_EQ(run_brenk(box, {"a", "W", "TEXT.TXT", "RUNS.DAT", "TINY.TXT"}).exit_code, 0);
    ASSERT_EQ(run_brenk(box, {"a", "V", "TINY.TXT", "RUNS.DAT"}).exit_code, 0);
    box.make_dir("SUB");
    ASSERT_EQ(run_brenk(box, {"a", "SUB/Z", "TEXT.TXT"}).exit_code, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const harness::RunResult json = run_brenk(box, {"--json", "v", c.name});
        EXPECT_EQ(json.exit_code, 0) << json.errors;
        EXPECT_EQ(json.errors, "");
        EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
        const JsonValue doc = parse_json(json.output);
        EXPECT_EQ(doc["program"].string, "brenk");
        EXPECT_EQ(doc["exit_code"].number, 0u);
        // The loop below indexes the array once per expected path, so a wrong count has to end the
        // test here.
        ASSERT_EQ(doc["archives"].array.size(), c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i) {
            const JsonValue& archive = doc["archives"].array[i];
            EXPECT_EQ(archive["path"].string, c.paths[i]);
            EXPECT_EQ(archive["format"].string, "arc");
            // A full path without wildcards gives a single table, which the rule counting in
            // listing_rows depends on.
            const harness::RunResult plain = run_brenk(box, {"v", c.paths[i]});
            ASSERT_EQ(plain.exit_code, 0) << plain.output;
            const std::vector<std::string> rows = listing_rows(plain.output);
            // Without this check, an empty listing and an empty entries array would compare equal
            // and pass.
            EXPECT_FALSE(rows.empty()) << plain.output;
            EXPECT_EQ(document_rows(archive), rows);
        }
    }
    // The plain listing still takes its name as one archive.
    const harness::RunResult plain = run_brenk(box, {"v", "*"});
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_NE(plain.output.find("Can't open: *.ARC"), std::string::npos) << plain.output;
}

// A damaged or missing archive ends as the listing does, its message on standard
// error; among several by wildcard, the others are still listed. Another command
// gets the help text there and no document.
TEST(BrenkJson, RunsThatFailKeepTheListingsExitCodeAndMessage) {
    const std::string good = brenk_test::arc_archive({brenk_test::stored("A.TXT", "first"), brenk_test::stored("B.TXT", "second")});
    // Keeps the first entry whole, its 29-byte header and the 5 bytes of "first", plus 10 bytes of
    // the next header. One entry can be listed before the archive breaks off.
    const std::string cut = good.substr(0, 29 + 5 + 10);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        const char* message_part;
        std::vector<size_t> entries;  // per archive listed
        bool document;
        // The plain listing that gives the same message (default: args).
        std::vector<std::string> plain_args;
    };
    // X.TXT holds a good archive yet does not match "*", so the extension decides. In the mixed
    // case A and Z give two entries each and X its one whole entry; the plain run names X alone
    // because the plain listing does not expand wildcards.
    const Case cases[] = {
        {"cut after the first entry", {{"X.ARC", cut}}, {"v", "X"}, "BRENK: ", {1}, true, {}},
        {"no such archive", {}, {"v", "NONE"}, "Can't open", {}, true, {}},
        {"no archive matches", {{"X.TXT", good}}, {"v", "*"}, "Can't open", {}, true, {}},
        {"one damaged among good ones", {{"A.ARC", good}, {"X.ARC", cut}, {"Z.ARC", good}}, {"v", "*.ARC"},
         "BRENK: ", {2, 1, 2}, true, {"v", "X"}},
        {"another command", {{"X.ARC", good}}, {"d", "X", "A.TXT"}, "", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Sandbox box;
        for (const auto& [name, bytes] : c.files) box.write_file(name, bytes);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--json");
        const harness::RunResult json = run_brenk(box, args);
        EXPECT_EQ(json.exit_code, 1) << json.errors;
        EXPECT_NE(json.errors.find(c.message_part), std::string::npos) << json.errors;
        if (!c.document) {
            EXPECT_EQ(json.output, "");
            // The refused delete must leave the archive as it was, byte for byte.
            EXPECT_EQ(box.read_file("X.ARC"), good);
            continue;
        }
        const harness::RunResult plain = run_brenk(box, c.plain_args.empty() ? c.args : c.plain_args);
        EXPECT_EQ(plain.exit_code, 1) << plain.output;
        // The plain run prints its message after whatever it listed, so the JSON run's error text
        // must be the exact tail of that output. An empty error text would pass here, but the
        // message_part check above has already ruled it out for these cases.
        EXPECT_TRUE(plain.output.ends_with(json.errors)) << plain.output;
        EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
        const JsonValue doc = parse_json(json.output);
        EXPECT_EQ(doc["exit_code"].number, 1u);
        std::vector<size_t> listed;
        for (const JsonValue& a : doc["archives"].array) listed.push_back(a["entries"].array.size());
        EXPECT_EQ(listed, c.entries);
    }
}

TEST(BrenkJson, NamesAndCommentsLeaveAsEscapedUtf8) {
    harness::Sandbox box;
    // The name mixes a code page 437 letter, a control byte, a quote and a backslash, each of
    // which leaves in a different way. The expected comments below carry none of the padding added
    // here.
    const std::string archive = brenk_test::with_comments(
        brenk_test::arc_archive({brenk_test::stored("\x8E\x07\"\\.TXT", "x"), brenk_test::stored("PLAIN", "y")}),
        {brenk_test::pad32("\x1B]0;owned\x07"), brenk_test::pad32("")}, brenk_test::pad32("\xAB off"));
    box.write_file("X.ARC", archive);
    const harness::RunResult json = run_brenk(box, {"--json", "v", "X"});
    ASSERT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_NE(json.output.find("\"name\":\"\xC3\x84\\u0007\\\"\\\\.TXT\""), std::string::npos) << json.output;
    EXPECT_TRUE(test_support::python_json_accepts(json.output)) << json.output;
    // Taken by value, since the parsed document is a temporary that ends with this statement.
    const JsonValue a = parse_json(json.output)["archives"].array[0];
    EXPECT_EQ(a["comment"].string, "\xC2\xBD off");
    // Unlike the listing, which shows "?" for control bytes, the document keeps them, and parsing
    // gives them back.
    EXPECT_EQ(a["entries"].array[0]["comment"].string, "\x1B]0;owned\x07");
    EXPECT_EQ(a["entries"].array[1]["comment"].string, "");
}

}  // namespace
