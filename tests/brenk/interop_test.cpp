// Archives made by the other ARC tools of this machine, as black boxes: brenk
// lists them, adds to them and deletes from them, and afterwards the tools
// still extract every entry as before, the copied ones byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/brenk/arc_fixture.h"

namespace brenk_test {
namespace {

int shell(const harness::Sandbox& box, const std::string& command) {
    return std::system(("cd '" + box.root().string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

uint32_t next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Contents chosen so that the peer's own choice falls on each of its methods.
std::map<std::string, std::string> sample_files() {
    uint32_t s = 7;
    std::string noise, runs, skewed, text;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>(next(s));
    for (int i = 0; i < 40; ++i) {
        char c = static_cast<char>(next(s));
        if (c == '\x90') c = 'x';
        runs += std::string(3 + next(s) % 247, c);
    }
    static const int weights[] = {40, 20, 10, 10, 5, 5, 5, 5};
    for (int i = 0; i < 20000; ++i) {
        int pick = static_cast<int>(next(s) % 100), symbol = 0;
        while (pick >= weights[symbol]) pick -= weights[symbol++];
        skewed += static_cast<char>('a' + symbol);
    }
    static const char* words[] = {"archive ", "the ", "file ", "of ", "compress ", "record\r\n", "entry "};
    while (text.size() < 30000) text += words[next(s) % 7];
    return {{"EMPTY.DAT", ""}, {"NOISE.BIN", noise}, {"PACK.DAT", runs}, {"SKEW.DAT", skewed}, {"TEXT.TXT", text}};
}

// What each tool extracts from an archive: name to bytes ("" marks a failure).
std::map<std::string, std::string> extract_with(const harness::Sandbox& box, const std::string& tool,
                                                const std::string& archive, const std::string& key) {
    const std::string dir = "OUT_" + tool;
    shell(box, "rm -rf " + dir + " && mkdir " + dir);
    const std::string command = tool == "arc" ? "arc xo" + key + " ../" + archive : "nomarch -U ../" + archive;
    shell(box, "cd " + dir + " && " + command);
    std::map<std::string, std::string> out;
    for (const std::string& name : box.list_dir(dir)) out[name] = box.read_file(dir + "/" + name);
    return out;
}

TEST(Interop, ArchivesOfThePeersSurviveAddAndDelete) {
    REQUIRE_TOOL("arc");
    REQUIRE_TOOL("nomarch");
    struct Case {
        const char* what;
        std::string arc_command;  // how the peer builds ARC.ARC
        std::vector<uint8_t> methods;
        std::string key;          // the peer's garbling option, for extraction
    };
    const std::vector<Case> cases = {
        {"packed, squeezed, crunched and stored", "arc a ARC.ARC *.*", {2, 2, 3, 4, 8}, ""},
        {"squashed", "arc aq ARC.ARC *.*", {2, 2, 3, 4, 9}, ""},
        {"stored only", "arc as ARC.ARC *.*", {2, 2, 2, 2, 2}, ""},
        {"garbled", "arc agSECRET ARC.ARC *.*", {2, 2, 3, 4, 8}, "gSECRET"},
    };
    const std::map<std::string, std::string> files = sample_files();
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.make_dir("IN");
        for (const auto& [name, data] : files) box.write_file("IN/" + name, data);
        ASSERT_EQ(shell(box, std::string("cd IN && ") + c.arc_command + " && mv ARC.ARC .."), 0) << c.what;
        const std::string original = box.read_file("ARC.ARC");
        const Parsed before = parse_arc(original);
        ASSERT_EQ(before.error, "") << c.what;
        std::vector<uint8_t> methods;
        for (const ParsedEntry& e : before.entries) methods.push_back(e.method);
        ASSERT_EQ(methods, c.methods) << c.what;

        // The listing names every entry with its method.
        harness::RunResult r = run_brenk(box, {"v", "arc"});
        EXPECT_EQ(r.exit_code, 0) << c.what;
        static const std::map<uint8_t, std::string> words = {
            {2, " Stored "}, {3, " Packed "}, {4, "Squeezed"}, {8, "Crunched"}, {9, "Squashed"}};
        for (const ParsedEntry& e : before.entries) {
            const std::string start = e.name + std::string(13 - e.name.size(), ' ');
            const size_t at = r.output.find("\r\n" + start);
            ASSERT_NE(at, std::string::npos) << c.what << e.name;
            EXPECT_EQ(r.output.substr(at + 2 + 24, 8), words.at(e.method)) << c.what << e.name;
        }
        EXPECT_NE(r.output.find("\r\n0005 "), std::string::npos) << c.what;

        const auto arc_before = extract_with(box, "arc", "ARC.ARC", c.key);
        const auto nomarch_before = extract_with(box, "nomarch", "ARC.ARC", "");
        box.write_file("ADDED.TXT", files.at("TEXT.TXT").substr(0, 9000));
        // Into a garbled archive the new file goes garbled with the same password.
        r = run_brenk(box, {c.key.empty() ? "a" : "ag" + c.key.substr(1), "arc", "ADDED.TXT"});
        ASSERT_EQ(r.exit_code, 0) << c.what << r.output;
        r = run_brenk(box, {"d", "arc", "noise.bin"});
        ASSERT_EQ(r.exit_code, 0) << c.what << r.output;

        const Parsed after = parse_arc(box.read_file("ARC.ARC"));
        ASSERT_EQ(after.error, "") << c.what;
        EXPECT_EQ(names_of(after),
                  (std::vector<std::string>{"ADDED.TXT", "EMPTY.DAT", "PACK.DAT", "SKEW.DAT", "TEXT.TXT"}))
            << c.what;
        // Copied entries are the peer's bytes, headers included.
        const std::string now = box.read_file("ARC.ARC");
        for (const ParsedEntry& e : before.entries) {
            if (e.name == "NOISE.BIN") continue;
            const size_t at = original.find(std::string(1, '\x1A') + static_cast<char>(e.method) + e.name_field);
            ASSERT_NE(at, std::string::npos);
            EXPECT_NE(now.find(original.substr(at, 29 + e.size)), std::string::npos) << c.what << e.name;
        }
        // Each tool extracts the kept entries as it did before, and the added one
        // intact; nomarch knows no garbling.
        std::vector<std::string> tools = {"arc"};
        if (c.key.empty()) {
            EXPECT_EQ(shell(box, "nomarch -t ARC.ARC"), 0) << c.what;
            tools.push_back("nomarch");
        }
        for (const std::string& tool : tools) {
            const auto& earlier = tool == "arc" ? arc_before : nomarch_before;
            auto later = extract_with(box, tool, "ARC.ARC", c.key);
            EXPECT_EQ(later["ADDED.TXT"], box.read_file("ADDED.TXT")) << c.what << tool;
            later.erase("ADDED.TXT");
            auto expected = earlier;
            expected.erase("NOISE.BIN");
            EXPECT_EQ(later, expected) << c.what << tool;
        }
        if (c.key.empty()) {
            for (const auto& [name, data] : files) {
                if (name != "NOISE.BIN") {
                    EXPECT_EQ(nomarch_before.at(name), data) << c.what << name;
                }
            }
        }
    }
}

// The comment area rides behind the end marker, where the peers do not look:
// they still read the archive, and brenk's own rewrites keep the area.
TEST(Interop, ThePeersReadArchivesWithComments) {
    REQUIRE_TOOL("arc");
    REQUIRE_TOOL("nomarch");
    harness::Sandbox box;
    const auto files = sample_files();
    box.write_file("TEXT.TXT", files.at("TEXT.TXT"));
    box.write_file("PACK.DAT", files.at("PACK.DAT"));
    ASSERT_EQ(shell(box, "arc a ARC.ARC TEXT.TXT PACK.DAT"), 0);
    harness::RunOptions typed;
    typed.input = "the archive\n";
    ASSERT_EQ(run_brenk(box, {"x", "arc"}, typed).exit_code, 0);
    typed.input = "about text\n";
    ASSERT_EQ(run_brenk(box, {"c", "arc", "TEXT.TXT"}, typed).exit_code, 0);
    EXPECT_EQ(shell(box, "arc t ARC.ARC"), 0);
    EXPECT_EQ(shell(box, "nomarch -t ARC.ARC"), 0);
    ASSERT_EQ(run_brenk(box, {"d", "arc", "PACK.DAT"}).exit_code, 0);
    const Parsed p = parse_arc(box.read_file("ARC.ARC"));
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.archive_comment, pad32("the archive"));
    EXPECT_EQ(p.comments, std::vector<std::string>{pad32("about text")});
    EXPECT_EQ(shell(box, "mkdir X && cd X && nomarch -U ../ARC.ARC"), 0);
    EXPECT_EQ(box.read_file("X/TEXT.TXT"), files.at("TEXT.TXT"));
}

}  // namespace
}  // namespace brenk_test
