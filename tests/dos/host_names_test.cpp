// Host names the DOS rules meet on Linux: names that differ only in letter case,
// and arguments typed in a UTF-8 locale.
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/search.h"
#include "dos/system.h"
#include "tests/support/layer_fixture.h"

using namespace dos;

namespace {

using Strings = std::vector<std::string>;

Strings find_all(const char* spec) {
    Strings names;
    FindData found;
    for (Error e = find_first(spec, 0, found); e == ERROR_NONE; e = find_next(found)) names.push_back(found.name);
    return names;
}

// Writes a file the way an extracting program does: under a new name beside the
// target, then renamed over it.
void replace_with(const std::string& directory, const char* target, const std::string& bytes) {
    const std::string temporary = directory + "TMP.$$$";
    const Result<Handle> file = create_new_file(temporary.c_str(), 0);
    ASSERT_TRUE(file.ok()) << temporary << " error " << file.error;
    write_file(file.value, bytes.data(), static_cast<uint32_t>(bytes.size()));
    close_file(file.value);
    ASSERT_EQ(replace_file(temporary.c_str(), target), ERROR_NONE) << target;
}

}  // namespace

using HostNames = LayerTest;

TEST_F(HostNames, SpellingsThatDifferInCaseAreTwoFiles) {
    box.make_dir("tree");
    replace_with("tree/", "tree/notes.txt", "first");
    // Not there yet under this spelling: no search finds it, and writing it keeps
    // the other spelling's file.
    EXPECT_EQ(find_all("tree/Notes.TXT"), Strings{});
    replace_with("tree/", "tree/Notes.TXT", "second");
    EXPECT_EQ(box.list_dir("tree"), (Strings{"Notes.TXT", "notes.txt"}));
    EXPECT_EQ(box.read_file("tree/notes.txt"), "first");
    EXPECT_EQ(box.read_file("tree/Notes.TXT"), "second");

    // Each spelling opens its own file; the DOS names are NOTES.TXT (first in byte
    // order) and the alias NOTES~1.TXT, and each DOS name finds one file only.
    EXPECT_EQ(slurp("tree/notes.txt"), "first");
    EXPECT_EQ(slurp("tree/Notes.TXT"), "second");
    EXPECT_EQ(find_all("TREE\\NOTES.TXT"), Strings{"NOTES.TXT"});
    EXPECT_EQ(find_all("TREE\\NOTES~1.TXT"), Strings{"NOTES~1.TXT"});
    EXPECT_EQ(find_all("tree/notes.txt"), Strings{"NOTES~1.TXT"});
    EXPECT_EQ(find_all("TREE\\*.TXT"), (Strings{"NOTES.TXT", "NOTES~1.TXT"}));

    // A third spelling reaches neither of them.
    EXPECT_EQ(delete_file("tree/NoTeS.txt"), ERROR_FILE_NOT_FOUND);
    const Result<Handle> third = create_new_file("tree/NoTeS.txt", 0);
    ASSERT_TRUE(third.ok()) << third.error;
    close_file(third.value);
    EXPECT_EQ(box.list_dir("tree").size(), 3u);
}

TEST_F(HostNames, ASpelledDirectoryIsItsOwnDirectory) {
    box.write_file("tree/a.txt", "lower");
    // Making a file under "Tree" does not fall into "tree".
    EXPECT_EQ(create_file("Tree/a.txt", 0).error, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(make_directory("Tree"), ERROR_NONE);
    write_dos("Tree/a.txt", "upper");
    EXPECT_EQ(box.read_file("tree/a.txt"), "lower");
    EXPECT_EQ(box.read_file("Tree/a.txt"), "upper");
    char unique[80] = "Tree/";
    const Result<Handle> made = create_unique_file(unique, 0);
    ASSERT_TRUE(made.ok());
    close_file(made.value);
    EXPECT_EQ(box.list_dir("Tree").size(), 2u);
}

TEST_F(HostNames, DosNamesStillReachEveryCase) {
    // Files DOS made (upper-case host names) answer to any spelling; DOS names
    // answer to any host spelling that holds them; opening stays lenient.
    box.write_file("README.TXT", "dos");
    box.write_file("Mixed.Case", "host");
    box.write_file("LongFileName.txt", "long");
    struct Case {
        const char* path;
        const char* content;
    } reads[] = {
        {"readme.txt", "dos"}, {"README.TXT", "dos"}, {"MIXED.CASE", "host"}, {"mixed.case", "host"},
        {"LONGFILENAME.TXT", "long"}, {"longfilename.txt", "long"}, {"LONGFI~1.TXT", "long"},
    };
    for (const Case& c : reads) EXPECT_EQ(slurp(c.path), c.content) << c.path;

    write_dos("readme.txt", "dos 2");  // a file DOS made is rewritten, not doubled
    write_dos("MIXED.CASE", "host 2");
    EXPECT_EQ(box.list_dir(), (Strings{"LongFileName.txt", "Mixed.Case", "README.TXT"}));
    EXPECT_EQ(find_all("LONGFILENAME.TXT"), Strings{"LONGFI~1.TXT"});
    EXPECT_EQ(find_all("readme.txt"), Strings{"README.TXT"});

    // Two host spellings of one long name: the DOS name spelled out is ambiguous
    // and finds neither; each alias finds its own.
    box.write_file("longfilename.txt", "other");
    EXPECT_EQ(find_all("LONGFILENAME.TXT"), Strings{});
    EXPECT_EQ(find_all("LONGFI~*.TXT"), (Strings{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
}

TEST_F(HostNames, ArgumentsFromAUtf8LocaleBecomeCodePage437) {
    struct Case {
        const char* locale;
        std::string argument;
        std::string expected;  // the argument afterwards
        bool refused;
    } cases[] = {
        {"C.UTF-8", "caf\xC3\xA9.txt", "caf\x82.txt", false},
        {"en_US.utf8", "\xC3\x9C" "BER\\*.TXT", "\x9A" "BER\\*.TXT", false},
        {"C.UTF-8", "plain", "plain", false},
        {"C.UTF-8", "\xE2\x82\xAC.txt", "?.txt", true},          // the euro sign
        {"C.UTF-8", "bad\xFF.txt", "bad?.txt", true},            // no UTF-8 at all
        {"C.UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC", "??", true},     // two CJK characters
        {"C", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", false},      // bytes as they are
    };
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        std::string program = "prog", first = "a", argument = c.argument;
        char* argv[] = {program.data(), first.data(), argument.data(), nullptr};
        const int refused = take_arguments(3, argv);
        EXPECT_EQ(refused, c.refused ? 2 : 0) << c.argument;
        EXPECT_EQ(std::string(argv[2]), c.expected) << c.argument;
        EXPECT_STREQ(argv[1], "a");
    }
    ::unsetenv("LC_ALL");
}
