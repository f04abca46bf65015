// Hostile and odd archives and destinations: links at the destination are
// replaced, not written through; names cannot drive the terminal; members named
// after devices are refused; stored members whose two sizes disagree are reported
// as damaged; bytes in front of an archive are skipped; members that share bytes
// are refused; members written in one pass are checked against their descriptor.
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

// The archive goes to T.ZIP in every test that uses this helper, and the runs name it as plain
// "T". Members keep the order they are given in, which is the order the expected outputs rely on.
void write_archive(harness::Sandbox& box, const std::vector<zipbuild::Member>& members) {
    zipbuild::Archive a;
    a.members = members;
    unkavro_test::write_zip(box, "T.ZIP", a);
}

// Every control byte of the output is part of a CR LF line end.
void expect_no_control_bytes(const std::string& output, const std::string& label) {
    for (size_t i = 0; i < output.size(); ++i) {
        // Names are shown in code page 437, so bytes from 0x80 up are ordinary text. As signed
        // chars they would be negative and count as below 0x20.
        const unsigned char c = static_cast<unsigned char>(output[i]);
        // A CR passes only together with the LF right after it, and the pair is stepped over as
        // one. In "\r\r\n" the first CR is followed by another CR, so it is reported; a lone LF is
        // reported too.
        if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            // The failure is not fatal: the scan stops at the first bad byte, but the calling test
            // goes on to its other checks.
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
    // Both kinds of link are tried on both ways to an overwrite: -o, which needs no answer, and
    // the question answered with "y".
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
            // A hard link is a second name for the same file, so writing into OUT/A.TXT in place
            // would change OUTSIDE/VICTIM.TXT as well.
            fs::create_hard_link(box.path("OUTSIDE/VICTIM.TXT"), box.path("OUT/A.TXT"));
        } else {
            // The target is resolved from the link's own directory, so it means OUT/KEEP.TXT. It
            // stays inside the destination, which makes this a link that leads nowhere forbidden
            // and still must not be written through.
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
        // In the hard link case the count was 2 before the run. Back at 1, it proves that
        // OUT/A.TXT is now a separate file and not the old one with new contents.
        EXPECT_EQ(fs::hard_link_count(box.path("OUTSIDE/VICTIM.TXT")), 1u) << label;
        // This is the file a write through the symbolic link would have changed.
        EXPECT_EQ(box.read_file("OUT/KEEP.TXT"), "keep") << label;
    }
}

TEST(Hostile, NamesCannotDriveTheTerminal) {
    const std::string clear = "E\x1b[2J\rX.TXT";   // clears the screen, hides what came before
    const std::string title = "T\x1b]0;x\x07.TXT";  // sets the window title
    // Each control byte turns into one question mark and the printable rest stays. ESC and CR are
    // the two replaced here, so "[2J" survives as harmless text.
    const std::string shown_clear = "E?[2J?X.TXT";
    const std::string shown_title = "T?]0;x?.TXT";

    harness::Sandbox box;
    // Each member is built to bring its name into a different message: a wrong CRC for the test
    // verdict, a password for the two encryption warnings, and method 8 for the unsupported one.
    zipbuild::Member damaged = stored(title, "data");
    damaged.crc = 1;
    zipbuild::Member locked = stored("L\n\x1b[1A.TXT", "data");
    locked.password = "right";
    zipbuild::Member deflated = stored("D\x1b[K.TXT", "data");
    deflated.method = 8;
    write_archive(box, {stored(clear, "data"), damaged, locked, deflated});
    box.make_dir("OUT");
    // The file on disk carries the raw bytes of the name, because the overwrite question is only
    // asked when the member's real target exists.
    box.write_file("OUT/" + clear, "old");

    struct Case {
        std::vector<std::string> args;
        std::string keys;
        std::vector<std::string> expected;  // pieces of the output
        int exit_code;
    };
    // Listing, testing and extracting print names by different routes, so each gets a case. The
    // listing skips nothing and ends with 0; the other two pass over some members and end with 1.
    // Extraction comes last since it is the run that writes to OUT, which the cases share.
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
            // The pieces are looked for anywhere in the output. The padding after a tested name
            // belongs to them: the name field is 14 wide, so the 11 characters of the first name
            // are followed by three spaces.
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
    // Case and extension do not matter (con.txt, Nul.Dat), but the whole base name must match, so
    // CONX and NULL.TXT pass. COM5 and LPT0 show that the number counts too. Con/F1.TXT is refused
    // only while its directory is kept. The accepted names differ from each other without their
    // paths, so the flat run never meets a file it has just made.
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
        // For a name without a slash the parent is the sandbox itself, which exists, and the call
        // does nothing.
        fs::create_directories(file.parent_path());
        box.write_file(c.name, "data of " + c.name);
        names += " '" + c.name + "'";
    }
    // The -0 keeps the data stored, as the program needs, and -D leaves out entries for the
    // directories, so Con/ does not appear as a member with a warning of its own.
    ASSERT_EQ(shell(box, "zip -q -0 -D T.ZIP" + names), 0);
    // Where the printer and serial devices would have written.
    harness::RunOptions o;
    o.env = {{"DOS_PRN", box.path("PRINTER.OUT").string()},
             {"DOS_LPT4", box.path("LPT4.OUT").string()},
             {"DOS_LPT1", box.path("LPT1.OUT").string()},
             {"DOS_COM1", box.path("COM1.OUT").string()}};

    // Each run has its own destination, so the second does not find the first one's files and ask
    // about overwriting.
    for (const bool keep_paths : {false, true}) {
        const std::string out = keep_paths ? "WITH" : "FLAT";
        box.make_dir(out);
        std::vector<std::string> args = {"T", out + "/"};
        if (keep_paths) args.insert(args.begin(), "-d");
        const harness::RunResult r = run(box, args, o);
        EXPECT_EQ(r.exit_code, 1) << out;
        for (const Case& c : cases) {
            const bool refused = keep_paths ? c.refused_with_paths : c.refused_flat;
            // This is where the member would land: sub/AUXI.TXT becomes AUXI.TXT in the flat run.
            // The warning below names the stored path in both runs.
            const std::string path = keep_paths ? c.name : fs::path(c.name).filename().string();
            const std::string warning = "UNKAVRO: Warning! Unsafe path, skipping " + c.name + "\r\n";
            EXPECT_EQ(r.output.find(warning) != std::string::npos, refused) << out << " " << c.name << "\n" << r.output;
            // Data sent to the console device would turn up in the captured output, so no member's
            // text may appear there.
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

// Bytes in front of an archive that its offsets do not count (a self-extractor's
// program): every member comes out whole under its own name, whichever writer
// made the archive. Without the shift each scan from a recorded offset finds an
// earlier member's local header.
TEST(Hostile, BytesInFrontOfTheArchiveAreSkipped) {
    std::string numbers;
    for (int i = 1; i <= 1000; ++i) numbers += std::to_string(i) + "\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"A.TXT", numbers}, {"B.TXT", "hello\n"}, {"C.TXT", "third\n"}};
    std::string stub(5000, '\0');
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    stub.replace(100, 4, "PK\x03\x04");  // a stray signature in the program

    enum class Writer { builder, zip, sevenzip };
    for (const Writer writer : {Writer::builder, Writer::zip, Writer::sevenzip}) {
        const char* label = writer == Writer::builder ? "builder" : writer == Writer::zip ? "zip" : "7zz";
        if (writer == Writer::zip) REQUIRE_TOOL("zip");
        if (writer == Writer::sevenzip) REQUIRE_TOOL("7zz");
        harness::Sandbox box;
        box.make_dir("s");
        zipbuild::Archive a;
        for (const auto& [name, data] : files) {
            box.write_file("s/" + name, data);
            a.members.push_back(stored(name, data));
        }
        if (writer == Writer::builder) unkavro_test::write_zip(box, "Z.ZIP", a);
        if (writer == Writer::zip) {
            ASSERT_EQ(shell(box, "cd s && zip -0 -q ../Z.ZIP A.TXT B.TXT C.TXT"), 0);
        } else if (writer == Writer::sevenzip) {
            ASSERT_EQ(shell(box, "cd s && 7zz a -tzip -mx=0 ../Z.ZIP A.TXT B.TXT C.TXT"), 0);
        }
        box.write_file("SFX.ZIP", stub + box.read_file("Z.ZIP"));
        for (const char* archive : {"Z", "SFX"}) {
            const std::string out = std::string("O") + archive;
            box.make_dir(out);
            const harness::RunResult r = run(box, {archive, out + "/"});
            EXPECT_EQ(r.exit_code, 0) << label << " " << archive << "\n" << r.output;
            EXPECT_EQ(r.output.find("Warning"), std::string::npos) << label << " " << archive << "\n" << r.output;
            for (const auto& [name, data] : files) {
                EXPECT_EQ(box.read_file(out + "/" + name), data) << label << " " << archive << " " << name;
            }
        }
    }
}

// Central entries that point at bytes another entry uses: none is written.
TEST(Hostile, MembersThatShareBytesAreRefused) {
    const std::string big(100000, 'x');
    zipbuild::Archive a;
    // The one member of the archive, and the same entry again and again.
    for (int i = 0; i < 50; ++i) a.members.push_back(stored("BIG.TXT", big));
    std::string bytes = zipbuild::build(a);
    // Every central entry now points at the first local header.
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        bytes.replace(at + 42, 4, std::string(4, '\0'));
    }

    // A local header with its data inside another member's stored data.
    const std::string inner_data = "inner";
    zipbuild::Archive inner_archive;
    inner_archive.members = {stored("IN.TXT", inner_data)};
    const std::string inner = zipbuild::build(inner_archive);
    const std::string inner_local = inner.substr(0, 30 + 6 + inner_data.size());
    zipbuild::Archive nested;
    nested.members = {stored("OUTER.TXT", "head" + inner_local + "tail"), stored("IN.TXT", inner_data)};
    std::string nested_bytes = zipbuild::build(nested);
    // The second central entry points into the first member's data.
    const size_t second = nested_bytes.find("PK\x01\x02", nested_bytes.find("PK\x01\x02") + 4);
    const uint32_t inside = 30 + 9 + 4;
    for (int k = 0; k < 4; ++k) nested_bytes[second + 42 + k] = static_cast<char>((inside >> (8 * k)) & 0xFF);

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> refused;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"fifty entries for one member", bytes, {"BIG.TXT"}, {}},
        {"a member inside another", nested_bytes, {"OUTER.TXT", "IN.TXT"}, {}},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.write_file("T.ZIP", c.bytes);
        box.make_dir("OUT");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-t", "T"}, std::vector<std::string>{"-o", "T", "OUT/"}}) {
            const harness::RunResult r = run(box, args);
            EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.output;
            for (const std::string& name : c.refused) {
                EXPECT_NE(r.output.find("UNKAVRO: Warning! Member overlaps another or the directory, skipping " + name +
                                        "\r\n"),
                          std::string::npos)
                    << c.what << "\n" << r.output;
            }
            EXPECT_EQ(r.output.find("OK"), std::string::npos) << c.what << "\n" << r.output;
            EXPECT_EQ(r.output.find("Extracting"), std::string::npos) << c.what << "\n" << r.output;
        }
        for (const std::string& name : c.refused) EXPECT_FALSE(box.exists("OUT/" + name)) << c.what;
    }
}

// A local header that names another member than its central entry is never
// extracted under the central name.
TEST(Hostile, LocalHeaderOfAnotherMemberIsRefused) {
    zipbuild::Archive a;
    a.members = {stored("A.TXT", "alpha"), stored("B.TXT", "beta")};
    std::string bytes = zipbuild::build(a);
    // B's central entry points at A's local header.
    const size_t second = bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 4);
    bytes.replace(second + 42, 4, std::string(4, '\0'));
    harness::Sandbox box;
    box.write_file("T.ZIP", bytes);
    const harness::RunResult r = run(box, {"-t", "T"});
    // A, whose header B's entry also points at, shares its bytes with B.
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Local header names another member, skipping B.TXT\r\n" +
                            "UNKAVRO: Warning! Member overlaps another or the directory, skipping A.TXT\r\n");
    EXPECT_EQ(r.exit_code, 1);
}

// A member whose name is empty in both headers: its local name is compared
// without touching the bytes of either (the sanitizer build sees any null
// pointer handed on), and the member is tested like any other.
TEST(Hostile, AMemberWithAnEmptyNameIsComparedSafely) {
    zipbuild::Archive a;
    a.members = {stored("", "nameless"), stored("B.TXT", "beta")};
    harness::Sandbox box;
    box.write_file("T.ZIP", zipbuild::build(a));
    const harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_NE(r.output.find("B.TXT         OK"), std::string::npos) << r.output;
    EXPECT_EQ(r.signal, 0);
}

// With flag bit 3 the CRC-32 and sizes follow the data in a descriptor, and the
// local header holds zeros: the descriptor is compared, not the local header.
TEST(Hostile, DataDescriptorsAreComparedInsteadOfTheLocalHeader) {
    const std::string data = "streamed member data\n";
    auto descriptor = [&](bool signature, uint32_t crc) {
        std::string d = signature ? std::string("PK\x07\x08") : std::string();
        for (uint32_t v : {crc, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size())}) {
            for (int k = 0; k < 4; ++k) d.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
        }
        return d;
    };
    const uint32_t crc = zipbuild::crc32(data);
    struct Case {
        const char* what;
        std::string after_data;
        bool warned;
    };
    const Case cases[] = {
        {"descriptor with its signature", descriptor(true, crc), false},
        {"descriptor without a signature", descriptor(false, crc), false},
        {"no descriptor", "", false},
        {"descriptor with another CRC-32", descriptor(true, crc ^ 1), true},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        zipbuild::Member m = stored("A.TXT", data);
        m.flags = 0x0008;
        m.local_crc = 0;
        m.after_data = c.after_data;
        zipbuild::Archive a;
        a.members = {m, stored("B.TXT", "after")};
        unkavro_test::write_zip(box, "T.ZIP", a);
        const harness::RunResult r = run(box, {"-t", "T"});
        const std::string warning = c.warned ? "UNKAVRO: Warning! Local header does not match directory: A.TXT\r\n" : "";
        EXPECT_EQ(r.output, opening("T.ZIP") + warning + " Testing: A.TXT         OK\r\n Testing: B.TXT         OK\r\n")
            << c.what;
        EXPECT_EQ(r.exit_code, c.warned ? 1 : 0) << c.what;
    }

    // zip forced to write descriptors, to a file and to a pipe, with and without
    // encryption.
    REQUIRE_TOOL("zip");
    harness::Sandbox box;
    box.write_file("A.TXT", data);
    box.write_file("B.TXT", std::string(3000, 'b'));
    ASSERT_EQ(shell(box, "zip -q -0 -fd D.ZIP A.TXT B.TXT"), 0);
    ASSERT_EQ(shell(box, "(zip -q -0 -fd - A.TXT B.TXT > P.ZIP)"), 0);
    ASSERT_EQ(shell(box, "zip -q -0 -fd -P secret E.ZIP A.TXT B.TXT"), 0);
    for (const char* archive : {"D", "P", "E"}) {
        const harness::RunResult r = run(box, {"-t", "-ssecret", archive});
        EXPECT_EQ(r.exit_code, 0) << archive << "\n" << r.output;
        EXPECT_EQ(r.output.find("Warning"), std::string::npos) << archive << "\n" << r.output;
        EXPECT_NE(r.output.find("OK"), std::string::npos) << archive << "\n" << r.output;
    }
}

}  // namespace
