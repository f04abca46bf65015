// The archive-name loop: every match with the directory part as typed, under each
// program's separator rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/archive_names.h"
#include "tests/support/layer_fixture.h"

namespace {

class ArchiveNames : public LayerTest {
protected:
    std::vector<std::string> matches(const char* pattern, const char* separators, bool* any = nullptr) {
        common::ArchiveNameLoop loop(pattern, 0, separators);
        std::vector<std::string> paths;
        while (loop.next()) paths.push_back(loop.path());
        if (any != nullptr) *any = loop.found_any();
        return paths;
    }
};

TEST_F(ArchiveNames, EachMatchKeepsTheDirectoryPartOfTheName) {
    box.make_dir("SUB");
    for (const char* name : {"SUB/A.ZIP", "SUB/B.ZIP", "SUB/C.TXT"}) box.write_file(name, "x");
    struct Case {
        const char* pattern;
        const char* separators;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"SUB\\*.ZIP", ":\\", {"SUB\\A.ZIP", "SUB\\B.ZIP"}},
        {"SUB/*.ZIP", ":/", {"SUB/A.ZIP", "SUB/B.ZIP"}},
        {"C:SUB\\B.ZIP", ":\\", {"C:SUB\\B.ZIP"}},
        {"C:*.ZIP", ":/", {}},
        // A separator outside the program's rule is part of the name: the match
        // stands without a directory.
        {"SUB/*.ZIP", ":\\", {"A.ZIP", "B.ZIP"}},
    };
    for (const Case& c : cases) {
        bool any = false;
        EXPECT_EQ(matches(c.pattern, c.separators, &any), c.expected) << c.pattern;
        EXPECT_EQ(any, !c.expected.empty()) << c.pattern;
    }
}

TEST(DirectoryPart, EndsAtTheLastSeparatorOfTheRule) {
    EXPECT_EQ(common::directory_part_length("A:B\\C/D.E", ":\\"), 4u);
    EXPECT_EQ(common::directory_part_length("A:B\\C/D.E", ":/"), 6u);
    EXPECT_EQ(common::directory_part_length("NAME", ":\\/"), 0u);
}

}  // namespace
