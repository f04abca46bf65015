// Hostile archives and destinations: links at the destination are replaced, not
// written through; names cannot drive the terminal; members named after devices
// are refused; stored members whose two sizes disagree are reported as damaged.
#include <filesystem>

#include "common.h"
#include "run_helpers.h"

namespace {

namespace fs = std::filesystem;

using unkavro_test::extracting;
using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::shell;
using unkavro_test::stored;

void write_archive(harness::Sandbox& box, const std::vector<zipbuild::Member>& members) {
    zipbuild::Archive a;
    a.members = members;
    unkavro_test::write_zip(box, "T.ZIP", a);
}

// Every control byte of the output is part of a CR LF line end.
void expect_no_control_bytes(const std::string& output, const std::string& label) {
    for (size_t i = 0; i < output.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            ADD_FAILURE() << label << ": control byte " << int(c) << " at " << i << " in " << output;
            return;
        }
    }
}

TEST(Hostile, LinksAtTheDestinationAreReplacedNotWrittenThrough) {
    enum class Link { hard, symbolic_inside };
    struct Case {
        Link link;
        std::vector<std::string> options;
        std::string keys;  // answers to the overwrite question
    };
    const Case cases[] = {
        {Link::hard, {"-o"}, ""},
        {Link::symbolic_inside, {"-o"}, ""},
        {Link::hard, {}, "y"},
        {Link::symbolic_inside, {}, "y"},
    };
    for (const Case& c : cases) {
        const std::string label = (c.link == Link::hard ? "hard" : "symbolic") + std::string(c.keys.empty() ? " -o" : " y");
        harness::Sandbox box;
        box.make_dir("OUT");
        box.make_dir("OUTSIDE");
        box.write_file("OUTSIDE/VICTIM.TXT", "victim");
        box.write_file("OUT/KEEP.TXT", "keep");
        if (c.link == Link::hard) {
            fs::create_hard_link(box.path("OUTSIDE/VICTIM.TXT"), box.path("OUT/A.TXT"));
        } else {
            fs::create_symlink("KEEP.TXT", box.path("OUT/A.TXT"));
        }
        write_archive(box, {stored("A.TXT", "new")});
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"T", "OUT/"});
        harness::RunOptions o;
        o.input = c.keys;
        const harness::RunResult r = run(box, args, o);

        EXPECT_EQ(r.exit_code, 0) << label << r.output;
        EXPECT_NE(r.output.find(extracting("OUT/A.TXT")), std::string::npos) << label << r.output;
        EXPECT_FALSE(fs::is_symlink(box.path("OUT/A.TXT"))) << label;
        EXPECT_EQ(box.read_file("OUT/A.TXT"), "new") << label;
        EXPECT_EQ(box.read_file("OUTSIDE/VICTIM.TXT"), "victim") << label;
        EXPECT_EQ(fs::hard_link_count(box.path("OUTSIDE/VICTIM.TXT")), 1u) << label;
        EXPECT_EQ(box.read_file("OUT/KEEP.TXT"), "keep") << label;
    }
}

TEST(Hostile, NamesCannotDriveTheTerminal) {
    const std::string clear = "E\x1b[2J\rX.TXT";   // clears the screen, hides what came before
    const std::string title = "T\x1b]0;x\x07.TXT";  // sets the window title
    const std::string shown_clear = "E?[2J?X.TXT";
    const std::string shown_title = "T?]0;x?.TXT";

    harness::Sandbox box;
    zipbuild::Member damaged = stored(title, "data");
    damaged.crc = 1;
    zipbuild::Member locked = stored("L\n\x1b[1A.TXT", "data");
    locked.password = "right";
    zipbuild::Member deflated = stored("D\x1b[K.TXT", "data");
    deflated.method = 8;
    write_archive(box, {stored(clear, "data"), damaged, locked, deflated});
    box.make_dir("OUT");
    box.write_file("OUT/" + clear, "old");

    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::vector<std::string> expected;  // pieces of the output
        int exit_code;
    };
    const Case cases[] = {
        {{"-v", "T"},
         "",
         {"  " + shown_clear + "\r\n", "  " + shown_title + "\r\n", "* L??[1A.TXT\r\n", "  D?[K.TXT\r\n"},
         0},
        {{"-t", "-swrong", "T"},
         "",
         {" Testing: " + shown_clear + "   OK\r\n", " Testing: " + shown_title + "   UNKAVRO: Warning! CRC error\r\n",
          "UNKAVRO: Warning! Wrong password, skipping L??[1A.TXT\r\n",
          "UNKAVRO: Warning! Unsupported method or version, skipping D?[K.TXT\r\n"},
         1},
        {{"T", "OUT/"},
         "n",
         {"UNKAVRO: Warning! OUT/" + shown_clear + " exists. Overwrite (y/n)? n\r\n",
          "UNKAVRO: Warning! Encrypted, no password given, skipping L??[1A.TXT\r\n"},
         1},
    };
    for (const Case& c : cases) {
        harness::RunOptions o;
        o.input = c.keys;
        const harness::RunResult r = run(box, c.args, o);
        const std::string label = c.args[0];
        expect_no_control_bytes(r.output, label);
        for (const std::string& piece : c.expected) {
            EXPECT_NE(r.output.find(piece), std::string::npos) << label << ": " << piece << "\n" << r.output;
        }
        EXPECT_EQ(r.exit_code, c.exit_code) << label;
    }
    EXPECT_EQ(box.read_file("OUT/" + clear), "old");
}

TEST(Hostile, DeviceNamedMembersAreRefused) {
    REQUIRE_TOOL("zip");
    struct Case {
        std::string name;       // of the member, as zip stores it
        bool refused_flat;      // without -d (the stored path dropped)
        bool refused_with_paths;
    };
    const Case cases[] = {
        {"CON", true, true},          {"NUL", true, true},         {"PRN", true, true},
        {"AUX", true, true},          {"COM1", true, true},        {"LPT4", true, true},
        {"con.txt", true, true},      {"Nul.Dat", true, true},     {"lpt1.x", true, true},
        {"sub/CON.TXT", true, true},  {"Con/F1.TXT", false, true}, {"CONX", false, false},
        {"COM5", false, false},       {"LPT0", false, false},      {"NULL.TXT", false, false},
        {"sub/AUXI.TXT", false, false},
    };
    harness::Sandbox box;
    std::string names;
    for (const Case& c : cases) {
        const fs::path file = box.path(c.name);
        fs::create_directories(file.parent_path());
        box.write_file(c.name, "data of " + c.name);
        names += " '" + c.name + "'";
    }
    ASSERT_EQ(shell(box, "zip -q -0 -D T.ZIP" + names), 0);
    // Where the printer and serial devices would have written.
    harness::RunOptions o;
    o.env = {{"DOS_PRN", box.path("PRINTER.OUT").string()},
             {"DOS_LPT4", box.path("LPT4.OUT").string()},
             {"DOS_LPT1", box.path("LPT1.OUT").string()},
             {"DOS_COM1", box.path("COM1.OUT").string()}};

    for (const bool keep_paths : {false, true}) {
        const std::string out = keep_paths ? "WITH" : "FLAT";
        box.make_dir(out);
        std::vector<std::string> args = {"T", out + "/"};
        if (keep_paths) args.insert(args.begin(), "-d");
        const harness::RunResult r = run(box, args, o);
        EXPECT_EQ(r.exit_code, 1) << out;
        for (const Case& c : cases) {
            const bool refused = keep_paths ? c.refused_with_paths : c.refused_flat;
            const std::string path = keep_paths ? c.name : fs::path(c.name).filename().string();
            const std::string warning = "UNKAVRO: Warning! Unsafe path, skipping " + c.name + "\r\n";
            EXPECT_EQ(r.output.find(warning) != std::string::npos, refused) << out << " " << c.name << "\n" << r.output;
            EXPECT_EQ(r.output.find("data of " + c.name), std::string::npos) << out << " " << c.name;
            if (refused) {
                EXPECT_FALSE(box.exists(out + "/" + path)) << out << " " << c.name;
            } else {
                EXPECT_EQ(box.read_file(out + "/" + path), "data of " + c.name) << out << " " << c.name;
            }
        }
    }
    for (const char* device : {"PRINTER.OUT", "LPT4.OUT", "LPT1.OUT", "COM1.OUT"}) EXPECT_FALSE(box.exists(device));

    // Testing writes nothing, so there a device name is no danger.
    const harness::RunResult r = run(box, {"-t", "T"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Hostile, StoredSizesThatDisagreeAreBadData) {
    struct Case {
        std::string label;
        zipbuild::Member member;
        bool bad;
    };
    auto with_sizes = [](const std::string& data, std::optional<uint32_t> compressed, std::optional<uint32_t> size,
                         const std::string& password = "") {
        zipbuild::Member m = stored("A.TXT", data);
        m.compressed_size = compressed;
        m.uncompressed_size = size;
        m.password = password;
        return m;
    };
    const Case cases[] = {
        {"one byte short of its size", with_sizes("hello", std::nullopt, 6), true},
        {"one byte past its size", with_sizes("hello", std::nullopt, 4), true},
        {"empty, claiming five bytes", with_sizes("", std::nullopt, 5), true},
        {"sizes agree", with_sizes("hello", std::nullopt, std::nullopt), false},
        // The 12 bytes of the encryption header are not member data.
        {"encrypted, sizes agree", with_sizes("hello", std::nullopt, std::nullopt, "pw"), false},
        {"encrypted, header counted as data", with_sizes("hello", std::nullopt, 17, "pw"), true},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        write_archive(box, {c.member});
        const std::string verdict = c.bad ? "UNKAVRO: Warning! Bad compressed data\r\n" : "OK\r\n";
        harness::RunResult r = run(box, {"-t", "-spw", "T"});
        EXPECT_EQ(r.output, opening("T.ZIP") + " Testing: A.TXT         " + verdict) << c.label;
        EXPECT_EQ(r.exit_code, c.bad ? 1 : 0) << c.label;

        r = run(box, {"-spw", "T"});
        EXPECT_EQ(r.output, opening("T.ZIP") + " Extracting: A.TXT  " + (c.bad ? verdict : "\r\n")) << c.label;
        EXPECT_EQ(r.exit_code, c.bad ? 1 : 0) << c.label;
        // No part of a damaged member is left on disk.
        EXPECT_EQ(box.exists("A.TXT"), !c.bad) << c.label;
        if (!c.bad) {
            EXPECT_EQ(box.read_file("A.TXT"), c.member.data) << c.label;
        }
    }
}

}  // namespace
