// File services against a sandbox: name resolution, aliases, create, rename,
// attributes, time stamps, sharing, devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/devices.h"
#include "dos/files.h"
#include "dos/clock.h"
#include "dos/names.h"
#include "dos/search.h"
#include "tests/support/layer_fixture.h"

using namespace dos;

using Files = LayerTest;

TEST_F(Files, PathsResolveCaseInsensitivelyFromEveryStart) {
    box.write_file("Docs/Sub/ReadMe.txt", "hello");
    box.make_dir("Docs/Other");
    for (const char* path : {"DOCS\\SUB\\README.TXT", "docs/sub/readme.txt", "\\DOCS\\SUB\\README.TXT",
                             "C:\\Docs\\Sub\\ReadMe.txt", "C:DOCS\\SUB\\README.TXT",
                             "DOCS\\OTHER\\..\\SUB\\.\\README.TXT"}) {
        // The same file is reached through either kind of slash, from the root, with a drive
        // letter, relative to the drive, and through dot components.
        EXPECT_EQ(slurp(path), "hello") << path;
    }
    // Until here a relative path and a rooted one started in the same place; moving the working
    // directory tells them apart.
    ASSERT_EQ(::chdir(box.path("Docs/Other").c_str()), 0);
    EXPECT_EQ(slurp("..\\SUB\\README.TXT"), "hello");  // relative to the host's directory
    EXPECT_EQ(slurp("\\DOCS\\SUB\\README.TXT"), "hello");  // rooted at drive C:
    // A missing directory on the way is error 3 (path not found). On the next line the directory
    // exists and only the file is missing, which is error 2.
    EXPECT_EQ(slurp("NOWHERE\\README.TXT"), "<error 3>");
    EXPECT_EQ(slurp("README.TXT"), "<error 2>");
    EXPECT_EQ(slurp("D:\\README.TXT"), "<error 3>");  // an unmapped drive

    ::setenv("DOS_DRIVE_D", box.path("Docs").c_str(), 1);
    EXPECT_EQ(slurp("D:\\SUB\\README.TXT"), "hello");
    // Without a backslash after the colon, the path still starts at the directory mapped to D:.
    EXPECT_EQ(slurp("D:SUB\\README.TXT"), "hello");
    ::unsetenv("DOS_DRIVE_D");
}

TEST_F(Files, NamesThatCollideAfterUpperCasingStayApart) {
    box.write_file("README.TXT", "upper");
    box.write_file("readme.txt", "lower");
    box.write_file("longfilename.text", "long");
    EXPECT_EQ(slurp("README.TXT"), "upper");
    // An exact host spelling wins over case folding, so each of the two files is reached by its
    // own name. Only the one that is not valid as it stands in upper case needs the alias
    // README~1.TXT.
    EXPECT_EQ(slurp("readme.txt"), "lower");
    EXPECT_EQ(slurp("README~1.TXT"), "lower");
    // The alias is six characters of the name, ~1, and three of the extension: longfilename.text
    // becomes LONGFI~1.TEX.
    EXPECT_EQ(slurp("LONGFI~1.TEX"), "long");
    EXPECT_EQ(slurp("LongFileName.Text"), "long");  // spelled out in full
    box.write_file("Long Directory/inner file.txt", "inner");
    // Every component of a path can be an alias, and spaces are dropped before the name is cut:
    // "inner file" gives INNERF~1.
    EXPECT_EQ(slurp("LONGDI~1\\INNERF~1.TXT"), "inner");

    FindData found;
    std::vector<std::string> seen;
    // Attribute 0 asks for plain files, so "Long Directory" is not listed. The expected order is
    // the byte order of the host names (README.TXT, longfilename.text, readme.txt), not that of
    // the aliases.
    for (Error e = find_first("*.*", 0, found); e == ERROR_NONE; e = find_next(found)) seen.push_back(found.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"README.TXT", "LONGFI~1.TEX", "README~1.TXT"}));
    ASSERT_EQ(find_first("longfilename.text", 0, found), ERROR_NONE);  // the full name finds the alias
    EXPECT_STREQ(found.name, "LONGFI~1.TEX");
}

TEST_F(Files, NewFilesKeepTheNameAsGiven) {
    box.make_dir("Sub");
    // The directory part matches the host's "Sub" in any case; only the new last component is
    // stored as spelled.
    write_dos("SUB\\NEW.TXT", "a");
    write_dos("Mixed.Case", "b");
    EXPECT_EQ(box.list_dir("Sub"), std::vector<std::string>{"NEW.TXT"});
    EXPECT_TRUE(box.exists("Mixed.Case"));
    // Writing a host file under its DOS name reaches it; a file made here under a
    // spelling of its own is that spelling's only.
    box.write_file("Host.Case", "a");
    write_dos("HOST.CASE", "c");
    // Makes a second file, because Mixed.Case was created through the layer and answers only to
    // that spelling. HOST.CASE above wrote into the existing Host.Case.
    write_dos("MIXED.CASE", "d");
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"Host.Case", "MIXED.CASE", "Mixed.Case", "Sub"}));
    EXPECT_EQ(box.read_file("Host.Case"), "c");
    EXPECT_EQ(box.read_file("Mixed.Case"), "b");
    // A wildcard in a name to be created is reported as a bad path, the same error as a missing
    // directory.
    EXPECT_EQ(create_file("BAD?.TXT", 0).error, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(create_file("MISSING\\X.TXT", 0).error, ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, CodePage437NamesBecomeUtf8OnTheHost) {
    // 0x84 is a-umlaut in code page 437 and becomes the two bytes C3 A4 on the host. The letter is
    // not upper-cased on the way.
    write_dos("\x84RGER.TXT", "x");  // a-umlaut
    EXPECT_TRUE(box.exists("\xC3\xA4RGER.TXT"));
    // The literal is split because b and e are hexadecimal digits and would otherwise be read as
    // part of the escape.
    box.write_file("\xC3\x9C" "ber.txt", "y");  // U-umlaut on the host
    FindData found;
    std::vector<std::string> seen;
    for (Error e = find_first("*.TXT", 0, found); e == ERROR_NONE; e = find_next(found)) seen.push_back(found.name);
    // A file made here under a spelling of its own is seen under an alias.
    EXPECT_EQ(seen, (std::vector<std::string>{"\x9A" "BER.TXT", "\x8ERGER~1.TXT"}));
    EXPECT_EQ(slurp("\x9A" "BER.TXT"), "y");  // upper-case form finds the lower-case host name
    EXPECT_EQ(slurp("\x81" "ber.txt"), "y");
    // The search shows this file as an alias beginning with 0x8E, the upper-case a-umlaut, yet the
    // spelling it was created with still opens it.
    EXPECT_EQ(slurp("\x84RGER.TXT"), "x");
}

TEST_F(Files, CreateEmptiesAndCreateNewRefuses) {
    box.write_file("A.TXT", "old contents");
    // The check for an existing file ignores case: a.txt runs into the host's A.TXT.
    EXPECT_EQ(create_new_file("a.txt", 0).error, ERROR_FILE_EXISTS);
    write_dos("A.TXT", "new");
    // The new contents are shorter than the old, so anything left of the old ones would show here.
    EXPECT_EQ(box.read_file("A.TXT"), "new");
    const Result<Handle> fresh = create_new_file("B.TXT", 0);
    ASSERT_TRUE(fresh.ok());
    close_file(fresh.value);
    EXPECT_TRUE(box.exists("B.TXT"));
}

TEST_F(Files, UniqueNamesAreNewAnd83) {
    box.make_dir("Tmp");
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        // The buffer goes in holding the directory and comes back with the new name appended, so
        // it needs room for both. path + 4 below skips "TMP\\".
        char path[80] = "TMP\\";
        const Result<Handle> file = create_unique_file(path, 0);
        ASSERT_TRUE(file.ok());
        close_file(file.value);
        const std::string name = path + 4;
        EXPECT_TRUE(names::is_valid_83(name)) << name;
        EXPECT_TRUE(box.exists("Tmp/" + name));
        made.push_back(name);
    }
    EXPECT_NE(made[0], made[1]);
    EXPECT_NE(made[1], made[2]);
    // An empty directory part means the current directory, and the buffer then holds just the
    // name.
    char here[80] = "";
    const Result<Handle> file = create_unique_file(here, 0);
    ASSERT_TRUE(file.ok());
    close_file(file.value);
    EXPECT_TRUE(box.exists(here));
    char missing[80] = "NODIR\\";
    EXPECT_EQ(create_unique_file(missing, 0).error, ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, RenameRefusesAnExistingTargetReplaceOverwrites) {
    box.write_file("NEW.ARC", "new");
    box.write_file("OLD.ARC", "old");
    // The target is matched without regard to case, and the refusal leaves both files as they
    // were.
    EXPECT_EQ(rename_file("NEW.ARC", "old.arc"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(box.read_file("OLD.ARC"), "old");
    EXPECT_EQ(box.read_file("NEW.ARC"), "new");
    // Replace gives the source the target's name: one file is left, with the new contents.
    EXPECT_EQ(replace_file("NEW.ARC", "OLD.ARC"), ERROR_NONE);
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"OLD.ARC"});
    EXPECT_EQ(box.read_file("OLD.ARC"), "new");
    EXPECT_EQ(rename_file("OLD.ARC", "FINAL.ARC"), ERROR_NONE);
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"FINAL.ARC"});
    EXPECT_EQ(rename_file("GONE.ARC", "X.ARC"), ERROR_FILE_NOT_FOUND);
    // Made here under its DOS name, it answers to that name, not to another spelling.
    EXPECT_EQ(delete_file("final.arc"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(delete_file("FINAL.ARC"), ERROR_NONE);
    box.write_file("HOST.ARC", "host");
    EXPECT_EQ(delete_file("host.arc"), ERROR_NONE);  // a file DOS made, not made here
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{});
}

// Text for the user leaves in the locale's encoding wherever it goes: a file or
// pipe gets UTF-8 in a UTF-8 locale (CR LF and other bytes below 0x80 as they are),
// the bytes themselves elsewhere. write_file never converts.
TEST_F(Files, TextLeavesInTheLocalesEncoding) {
    // In code page 437, 0x82 is e-acute and 0x9B the cent sign. Each becomes two bytes in UTF-8,
    // while 0x01, CR and LF stay single bytes.
    const std::string text = "caf\x82 \x9b\x01\r\n";
    const struct {
        const char* locale;
        std::string written;
    } cases[] = {
        {"C.UTF-8", "caf\xc3\xa9 \xc2\xa2\x01\r\n"},
        {"en_US.utf8", "caf\xc3\xa9 \xc2\xa2\x01\r\n"},
        {"C", text},
    };
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        // Creating the file again empties it, so each round reads back only its own output.
        const Result<Handle> file = create_file("OUT.TXT", 0);
        ASSERT_TRUE(file.ok());
        const Result<uint32_t> written = write_text(file.value, text.data(), static_cast<uint32_t>(text.size()));
        // The count is in bytes of the caller's text, not of what reaches the file: 9 here,
        // although the UTF-8 form has 11.
        EXPECT_EQ(written.value, text.size()) << c.locale;
        write_file(file.value, "\x82", 1);
        close_file(file.value);
        EXPECT_EQ(box.read_file("OUT.TXT"), c.written + "\x82") << c.locale;
    }
    ::unsetenv("LC_ALL");
}

TEST_F(Files, ReadWriteSeekAndTruncateByZeroWrite) {
    const Result<Handle> file = create_file("DATA.BIN", 0);
    ASSERT_TRUE(file.ok());
    // Handles 0 to 4 are the standard DOS devices, so a file gets 5 or higher.
    EXPECT_GE(file.value, 5);
    EXPECT_EQ(write_file(file.value, "0123456789", 10).value, 10u);
    // The file has 10 bytes, so 4 back from the end is position 6, and the read of 8 below gets
    // only the last 4.
    EXPECT_EQ(seek_file(file.value, -4, SEEK_FROM_END).value, 6u);
    char buffer[8] = {};
    EXPECT_EQ(read_file(file.value, buffer, 8).value, 4u);
    // Comparing as a string works because the buffer was zeroed and only 4 of its 8 bytes were
    // filled.
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(seek_file(file.value, 3, SEEK_FROM_START).value, 3u);
    EXPECT_EQ(write_file(file.value, "", 0).value, 0u);  // cuts the file here
    EXPECT_EQ(seek_file(file.value, 0, SEEK_FROM_CURRENT).value, 3u);
    // 3 - 10 would lie before the start of the file; the seek is refused.
    EXPECT_EQ(seek_file(file.value, -10, SEEK_FROM_CURRENT).error, ERROR_INVALID_FUNCTION);
    EXPECT_EQ(close_file(file.value), ERROR_NONE);
    // The number is dead after the first close, and using it again is an error rather than a quiet
    // success.
    EXPECT_EQ(close_file(file.value), ERROR_INVALID_HANDLE);
    EXPECT_EQ(box.read_file("DATA.BIN"), "012");
    EXPECT_EQ(read_file(200, buffer, 1).error, ERROR_INVALID_HANDLE);

    const Result<Handle> reader = open_file("DATA.BIN", ACCESS_READ);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(write_file(reader.value, "x", 1).error, ERROR_ACCESS_DENIED);
    close_file(reader.value);
    // The low bits of the mode select read (0), write (1) or both (2); 7 is none of these.
    EXPECT_EQ(open_file("DATA.BIN", 0x07).error, ERROR_INVALID_ACCESS);
}

TEST_F(Files, AttributesRoundTrip) {
    // Hidden, system and archive bits need extended attributes on the host's file system, so the
    // test is skipped where there are none.
    if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes here";
    box.write_file("F.TXT", "x");
    box.make_dir("D");
    struct Case {
        uint8_t set;
        uint8_t expected;
    } cases[] = {
        {ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE},
        {0, 0},
        {ATTR_READ_ONLY | ATTR_HIDDEN, ATTR_READ_ONLY | ATTR_HIDDEN},
        {ATTR_ARCHIVE, ATTR_ARCHIVE},
    };
    for (const Case& c : cases) {
        // Each round replaces the whole set: bits from the round before must not linger. The name
        // is spelled in both cases to show that both reach one file.
        ASSERT_EQ(set_attributes("f.txt", c.set), ERROR_NONE);
        EXPECT_EQ(get_attributes("F.TXT").value, c.expected);
        EXPECT_EQ(box.dos_attributes("F.TXT"), c.expected);  // the harness reads the same convention
    }
    // The other direction: the harness sets the bits and the layer reads them.
    box.set_dos_attributes("F.TXT", ATTR_SYSTEM | ATTR_READ_ONLY);
    EXPECT_EQ(get_attributes("F.TXT").value, ATTR_SYSTEM | ATTR_READ_ONLY);
    EXPECT_EQ(set_attributes("D", ATTR_HIDDEN), ERROR_NONE);
    // The directory bit comes from what the entry is; it was not in the value that was set.
    EXPECT_EQ(get_attributes("D").value, ATTR_DIRECTORY | ATTR_HIDDEN);
    // The volume label bit cannot be given to a file.
    EXPECT_EQ(set_attributes("F.TXT", ATTR_VOLUME), ERROR_ACCESS_DENIED);

    // Created files carry the attributes asked for, plus archive.
    const Result<Handle> file = create_file("H.TXT", ATTR_HIDDEN);
    ASSERT_TRUE(file.ok());
    close_file(file.value);
    EXPECT_EQ(get_attributes("H.TXT").value, ATTR_HIDDEN | ATTR_ARCHIVE);
}

TEST_F(Files, AttributesWithoutExtendedAttributes) {
    ::setenv("DOS_XATTRS", "off", 1);
    box.write_file("F.TXT", "x");
    // With nothing stored, a plain file reads as archive, even after a set that did not ask for
    // archive.
    EXPECT_EQ(get_attributes("F.TXT").value, ATTR_ARCHIVE);
    EXPECT_EQ(set_attributes("F.TXT", ATTR_HIDDEN | ATTR_SYSTEM), ERROR_NONE);  // quietly not kept
    EXPECT_EQ(get_attributes("F.TXT").value, ATTR_ARCHIVE);
    EXPECT_EQ(set_attributes("F.TXT", ATTR_READ_ONLY), ERROR_NONE);  // the permission still is
    EXPECT_EQ(get_attributes("F.TXT").value, ATTR_READ_ONLY | ATTR_ARCHIVE);
    // A directory gets no archive bit by default.
    EXPECT_EQ(get_attributes(".").value, ATTR_DIRECTORY);
}

TEST_F(Files, ReadOnlyFilesRefuseWritingAndDeleting) {
    box.write_file("RO.TXT", "keep");
    ASSERT_EQ(set_attributes("RO.TXT", ATTR_READ_ONLY), ERROR_NONE);
    EXPECT_EQ(open_file("RO.TXT", ACCESS_WRITE).error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(create_file("RO.TXT", 0).error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(delete_file("RO.TXT"), ERROR_ACCESS_DENIED);
    // Read-only blocks writing, emptying and deleting, but not reading; the contents also show
    // that the refused create did not cut the file.
    EXPECT_EQ(slurp("RO.TXT"), "keep");
    // The attribute has to be cleared first, after which the delete goes through.
    ASSERT_EQ(set_attributes("RO.TXT", 0), ERROR_NONE);
    EXPECT_EQ(delete_file("RO.TXT"), ERROR_NONE);
}

TEST_F(Files, TimeStampsRoundTripByHandle) {
    box.write_file("ODD.TXT", "x");
    box.set_mtime("ODD.TXT", 1999, 12, 31, 23, 59, 59);  // odd seconds read as the even below
    Result<Handle> file = open_file("ODD.TXT", ACCESS_READ);
    ASSERT_TRUE(file.ok());
    FileTime stamp = get_file_time(file.value).value;
    EXPECT_EQ(stamp.date, pack_date(1999, 12, 31));
    // DOS packs seconds in units of two: 59 is stored as 29 and reads back as 58.
    EXPECT_EQ(stamp.time, pack_time(23, 59, 58));
    close_file(file.value);

    box.write_file("OLD.TXT", "x");
    box.set_mtime("OLD.TXT", 1970, 6, 1, 12, 0, 0);
    file = open_file("OLD.TXT", ACCESS_READ);
    ASSERT_TRUE(file.ok());
    stamp = get_file_time(file.value).value;
    // DOS dates start in 1980, so an earlier host time is held at the first moment of that year,
    // with the time of day cleared as well.
    EXPECT_EQ(stamp.date, pack_date(1980, 1, 1));
    EXPECT_EQ(stamp.time, 0);
    close_file(file.value);

    // A set stamp sticks through later writes until the close.
    file = create_file("SET.TXT", 0);
    ASSERT_TRUE(file.ok());
    // The time comes first and the date second. The 14 seconds are even, so they survive packing
    // unchanged.
    const FileTime wanted{pack_time(8, 30, 14), pack_date(1991, 3, 5)};
    EXPECT_EQ(set_file_time(file.value, wanted), ERROR_NONE);
    // An ordinary host write would move the file's time to now; the stamp has to hold against
    // that, both while the handle is open and after the close.
    write_file(file.value, "more", 4);
    EXPECT_EQ(get_file_time(file.value).value.time, wanted.time);
    close_file(file.value);
    uint16_t date = 0, time = 0;
    box.get_dos_time("SET.TXT", date, time);
    EXPECT_EQ(date, wanted.date);
    EXPECT_EQ(time, wanted.time);
    EXPECT_EQ(box.read_file("SET.TXT"), "more");
}

TEST_F(Files, SharingModesBetweenOpeners) {
    box.write_file("ARCH.ARC", "archive");
    struct Case {
        // Each value is an access mode combined with a sharing mode; a bare access mode carries no
        // sharing bits.
        uint8_t first, second;
        bool allowed;
    } cases[] = {
        {ACCESS_READ | SHARE_DENY_WRITE, ACCESS_READ | SHARE_DENY_NONE, true},
        {ACCESS_READ | SHARE_DENY_WRITE, ACCESS_READ | SHARE_DENY_WRITE, true},
        {ACCESS_READ | SHARE_DENY_WRITE, ACCESS_READ_WRITE | SHARE_DENY_NONE, false},
        {ACCESS_READ | SHARE_DENY_WRITE, ACCESS_WRITE, false},
        {ACCESS_READ | SHARE_DENY_ALL, ACCESS_READ | SHARE_DENY_NONE, false},
        {ACCESS_READ | SHARE_DENY_NONE, ACCESS_READ | SHARE_DENY_ALL, false},
        {ACCESS_READ_WRITE | SHARE_DENY_NONE, ACCESS_READ | SHARE_DENY_WRITE, false},
        {ACCESS_READ | SHARE_DENY_READ, ACCESS_WRITE | SHARE_DENY_NONE, true},
        {ACCESS_READ, ACCESS_READ_WRITE, true},
    };
    // The check runs both ways: the first opener's sharing must admit the second's access, and the
    // second's sharing must admit the access already held. That is why a reader that denies
    // nothing still makes a later deny-all open fail, while a first opener that denies only
    // reading lets a writer in.
    for (const Case& c : cases) {
        const Result<Handle> first = open_file("ARCH.ARC", c.first);
        ASSERT_TRUE(first.ok());
        const Result<Handle> second = open_file("ARCH.ARC", c.second);
        EXPECT_EQ(second.ok(), c.allowed) << int(c.first) << " then " << int(c.second);
        if (!c.allowed) {
            EXPECT_EQ(second.error, ERROR_SHARING_VIOLATION);
        }
        // Both handles are closed before the next round; one left open would count as a further
        // opener there.
        if (second.ok()) close_file(second.value);
        close_file(first.value);
    }
    // An archive held exclusively can be neither emptied nor deleted nor renamed.
    const Result<Handle> held = open_file("ARCH.ARC", ACCESS_READ | SHARE_DENY_ALL);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(create_file("ARCH.ARC", 0).error, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(delete_file("ARCH.ARC"), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(rename_file("ARCH.ARC", "OTHER.ARC"), ERROR_SHARING_VIOLATION);
    // The refused create must fail before it empties the file.
    EXPECT_EQ(box.read_file("ARCH.ARC"), "archive");
    close_file(held.value);
    // Closing the exclusive handle releases its hold, so even a deny-all open succeeds now.
    const Result<Handle> again = open_file("ARCH.ARC", ACCESS_READ_WRITE | SHARE_DENY_ALL);
    EXPECT_TRUE(again.ok());
    close_file(again.value);
}

TEST_F(Files, DevicesByReservedName) {
    box.make_dir("Sub");
    // Only the last component decides, in any case and with its extension ignored:
    // C:\\SUB\\NUL.ARC is NUL. A trailing colon is accepted too.
    for (const char* name : {"NUL", "nul.txt", "SUB\\NUL", "C:\\SUB\\NUL.ARC", "PRN", "lpt3", "COM1.X", "CON", "AUX:"}) {
        EXPECT_TRUE(is_device_name(name)) << name;
    }
    for (const char* name : {"NULL", "LPT5", "COM", "CONFIG.SYS", "SUB\\"}) EXPECT_FALSE(is_device_name(name)) << name;

    const Result<Handle> nul = open_file("SUB\\NUL.TXT", ACCESS_READ_WRITE);
    ASSERT_TRUE(nul.ok());
    // NUL reports every byte as written and keeps none; the read below gets 0 bytes, which is end
    // of file.
    EXPECT_EQ(write_file(nul.value, "gone", 4).value, 4u);
    char byte;
    EXPECT_EQ(read_file(nul.value, &byte, 1).value, 0u);
    EXPECT_EQ(get_device_info(nul.value).value, DEVINFO_IS_DEVICE | DEVINFO_IS_NUL);
    // On a device the raw bit is kept and shows up in the next query.
    EXPECT_EQ(set_device_info(nul.value, DEVINFO_IS_DEVICE | DEVINFO_RAW), ERROR_NONE);
    EXPECT_EQ(get_device_info(nul.value).value, DEVINFO_IS_DEVICE | DEVINFO_IS_NUL | DEVINFO_RAW);
    close_file(nul.value);
    // Opening NUL through a directory leaves no file there.
    EXPECT_TRUE(box.list_dir("Sub").empty());

    EXPECT_EQ(open_file("PRN", ACCESS_WRITE).error, ERROR_FILE_NOT_FOUND);  // not mapped
    ::setenv("DOS_LPT1", box.path("printer.out").c_str(), 1);
    // Both names go to the file given in DOS_LPT1. The second open must add to it rather than
    // empty it: 3 bytes of each name give "PRNLPT".
    for (const char* name : {"PRN", "LPT1"}) {
        const Result<Handle> printer = open_file(name, ACCESS_WRITE);
        ASSERT_TRUE(printer.ok()) << name;
        EXPECT_EQ(get_device_info(printer.value).value & DEVINFO_IS_DEVICE, DEVINFO_IS_DEVICE);
        write_file(printer.value, name, 3);
        EXPECT_EQ(set_file_time(printer.value, {0, 0}), ERROR_NONE);  // no effect on a device
        close_file(printer.value);
    }
    ::unsetenv("DOS_LPT1");
    EXPECT_EQ(box.read_file("printer.out"), "PRNLPT");

    const Result<Handle> file = create_file("PLAIN.TXT", 0);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(get_device_info(file.value).value & DEVINFO_IS_DEVICE, 0);
    // Setting device bits on a plain file reports success but changes nothing.
    EXPECT_EQ(set_device_info(file.value, DEVINFO_RAW), ERROR_NONE);
    EXPECT_EQ(get_device_info(file.value).value & DEVINFO_RAW, 0);
    close_file(file.value);
}

TEST_F(Files, DirectoriesAndFreeSpace) {
    EXPECT_EQ(make_directory("NEWDIR"), ERROR_NONE);
    // A name that is taken gives access denied, not an error of its own.
    EXPECT_EQ(make_directory("NEWDIR"), ERROR_ACCESS_DENIED);
    box.make_dir("OLDDIR");
    EXPECT_EQ(make_directory("olddir"), ERROR_ACCESS_DENIED);  // a directory DOS made
    write_dos("NEWDIR\\F", "x");
    EXPECT_EQ(remove_directory("NEWDIR"), ERROR_ACCESS_DENIED);  // not empty
    EXPECT_EQ(delete_file("NEWDIR\\F"), ERROR_NONE);
    // The directory was made here as NEWDIR, so the lower-case spelling does not find it; olddir
    // below works because the harness made OLDDIR directly on the host.
    EXPECT_EQ(remove_directory("newdir"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(remove_directory("NEWDIR"), ERROR_NONE);
    EXPECT_EQ(remove_directory("olddir"), ERROR_NONE);

    // Drive 0 is the current drive and the others count from 1 for A:, so the 5 below is E:.
    const Result<DiskFree> free = disk_free(0);
    ASSERT_TRUE(free.ok());
    EXPECT_EQ(free.value.bytes_per_sector, 512);
    EXPECT_GT(free.value.available_bytes, 0u);
    // Only relations are checked, since the real figures depend on the host's disk.
    EXPECT_LE(free.value.available_clusters, free.value.total_clusters);
    EXPECT_EQ(disk_free(5).error, ERROR_INVALID_DRIVE);  // E: is not mapped
}
