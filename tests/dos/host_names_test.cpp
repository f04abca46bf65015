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

    // Each spelling opens its own file. Made here under spellings of their own,
    // both are seen under aliases, in the order they were first seen; NOTES.TXT
    // is neither of them.
    EXPECT_EQ(slurp("tree/notes.txt"), "first");
    EXPECT_EQ(slurp("tree/Notes.TXT"), "second");
    EXPECT_EQ(find_all("TREE\\NOTES~1.TXT"), Strings{"NOTES~1.TXT"});
    EXPECT_EQ(find_all("tree/notes.txt"), Strings{"NOTES~1.TXT"});
    EXPECT_EQ(find_all("tree/Notes.TXT"), Strings{"NOTES~2.TXT"});
    EXPECT_EQ(find_all("TREE\\NOTES.TXT"), Strings{});
    EXPECT_EQ(slurp("TREE\\NOTES~2.TXT"), "second");
    EXPECT_EQ(find_all("TREE\\*.TXT"), (Strings{"NOTES~2.TXT", "NOTES~1.TXT"}));

    // A third spelling reaches neither of them.
    EXPECT_EQ(delete_file("tree/NoTeS.txt"), ERROR_FILE_NOT_FOUND);
    const Result<Handle> third = create_new_file("tree/NoTeS.txt", 0);
    ASSERT_TRUE(third.ok()) << third.error;
    close_file(third.value);
    EXPECT_EQ(box.list_dir("tree").size(), 3u);
}

// An extracting program asks whether each name is there, then writes it. Names
// that differ only in case, made one after the other in one run, are each a new
// file with its own bytes, whichever comes first, the upper-case DOS form too.
TEST_F(HostNames, EachSpellingARunMakesIsAFileOfItsOwn) {
    const std::vector<Strings> orders = {
        {"readme.txt", "README.TXT", "ReadMe.Txt"},
        {"README.TXT", "readme.txt", "ReadMe.Txt"},
        {"ReadMe.Txt", "readme.txt", "README.TXT"},
    };
    for (size_t i = 0; i < orders.size(); ++i) {
        const std::string dir = std::string("o") + static_cast<char>('0' + i) + '/';
        box.make_dir(dir);
        for (const std::string& name : orders[i]) {
            const std::string path = dir + name;
            EXPECT_EQ(find_all(path.c_str()), Strings{}) << path;
            replace_with(dir, path.c_str(), name);
        }
        for (const std::string& name : orders[i]) EXPECT_EQ(box.read_file(dir + name), name);
        EXPECT_EQ(box.list_dir(dir).size(), 3u);
        // The same spelling again is the file that is there.
        EXPECT_EQ(find_all((dir + "readme.txt").c_str()).size(), 1u);
    }
}

// A host file that a DOS name reached is rewritten under that name; a run that
// then makes another spelling of it is refused rather than writing over the
// bytes it just put there.
TEST_F(HostNames, ASpellingThatWouldOverwriteAnotherIsRefused) {
    box.write_file("o/README.TXT", "old");
    replace_with("o/", "o/readme.txt", "first");  // reaches README.TXT, a file DOS made
    EXPECT_EQ(create_file("o/README.TXT", 0).error, ERROR_ACCESS_DENIED);
    const Result<Handle> other = create_new_file("o/OTHER.$$$", 0);
    ASSERT_TRUE(other.ok());
    close_file(other.value);
    EXPECT_EQ(replace_file("o/OTHER.$$$", "o/README.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(make_directory("o/README.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(box.read_file("o/README.TXT"), "first");
    // The spelling it was made under rewrites it.
    replace_with("o/", "o/readme.txt", "second");
    EXPECT_EQ(box.read_file("o/README.TXT"), "second");
}

// The aliases of long host names are numbered among the names of their
// directory; within a run each goes on naming the file it was first given to,
// whatever the run or the host adds or deletes.
TEST_F(HostNames, AliasesKeepTheirFilesForTheWholeRun) {
    for (int i = 1; i <= 3; ++i) box.write_file("d/longname" + std::to_string(i) + ".txt", std::to_string(i));
    EXPECT_EQ(find_all("D\\LONGNA~*.TXT"), (Strings{"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}));
    EXPECT_EQ(delete_file("D\\LONGNA~1.TXT"), ERROR_NONE);
    box.write_file("d/longname0.txt", "0");  // sorts first
    write_dos("D\\longname00.txt", "00");
    EXPECT_EQ(slurp("D\\LONGNA~2.TXT"), "2");
    EXPECT_EQ(slurp("D\\LONGNA~3.TXT"), "3");
    EXPECT_EQ(slurp("D\\LONGNA~1.TXT"), "<error 2>");
    EXPECT_EQ(delete_file("D\\LONGNA~1.TXT"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(find_all("D\\LONGNA~*.TXT"), (Strings{"LONGNA~4.TXT", "LONGNA~5.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}));
    // A deleted file that comes back under its host name gets its alias back.
    box.write_file("d/longname1.txt", "1 again");
    EXPECT_EQ(slurp("D\\LONGNA~1.TXT"), "1 again");
    // A short name keeps its DOS name when a spelling that sorts before it comes.
    box.write_file("d/notes.txt", "lower");
    EXPECT_EQ(find_all("D\\NOTES.TXT"), Strings{"NOTES.TXT"});
    box.write_file("d/Notes.txt", "mixed");
    EXPECT_EQ(slurp("D\\NOTES.TXT"), "lower");
    EXPECT_EQ(find_all("D\\NOTES~*.TXT"), Strings{"NOTES~1.TXT"});
    EXPECT_EQ(slurp("D\\NOTES~1.TXT"), "mixed");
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
