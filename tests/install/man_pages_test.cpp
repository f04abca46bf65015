// The manual pages against the programs: every command, option and exit status a
// page lists is one the program has, and everything the program's own help text or
// error table lists is on its page. Nothing is listed a second time here: the lists
// come from the page and from the program at run time.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/console.h"
#include "common/run_end.h"
#include "morva/errors.h"
#include "tests/harness/harness.h"
#include "tests/install/man_page.h"
#include "tests/support/bytes.h"
#include "tests/support/json_value.h"

namespace {

const std::filesystem::path MAN_DIR = MAN_PAGE_DIR;

std::string without_cr(std::string text) {
    std::erase(text, '\r');
    return text;
}

std::string run_for_text(const std::string& program, const std::vector<std::string>& args) {
    harness::Sandbox sandbox;
    return without_cr(sandbox.run(program, args).output);
}

int exit_code_of(const std::string& program, const std::vector<std::string>& args) {
    harness::Sandbox sandbox;
    return sandbox.run(program, args).exit_code;
}

const std::vector<man::Item>& section(const man::Page& page, const std::string& name) {
    static const std::vector<man::Item> none;
    auto found = page.sections.find(name);
    return found == page.sections.end() ? none : found->second;
}

std::vector<std::string> listed_forms(const man::Page& page, const std::string& name) {
    std::vector<std::string> forms;
    for (const man::Item& item : section(page, name))
        for (const std::string& form : man::tag_forms(item.tag)) forms.push_back(form);
    return forms;
}

// The help texts are read with small scanners rather than std::regex, whose
// inlined code trips GCC's uninitialised-use warning in the sanitizer build.
bool starts_word(const std::string& text, size_t at, const char* before) {
    return at == 0 || std::strchr(before, text[at - 1]) != nullptr;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// What to type to try a form: the part before its optional letters ("-e[cdenps]").
std::string typed(const std::string& form) { return form.substr(0, form.find('[')); }

// The option letters of a help text: "-x" after a blank, a bracket or a parenthesis
// ("- or / prefix", "[-]" and lines of dashes name none).
std::set<std::string> option_letters(const std::string& help) {
    std::set<std::string> letters;
    for (size_t i = 0; i + 1 < help.size(); ++i) {
        const char letter = help[i + 1];
        if (help[i] == '-' && starts_word(help, i, " \t\n([") && (std::isalnum(static_cast<unsigned char>(letter)) ||
                                                               std::strchr("$^#", letter) != nullptr)) {
            letters.insert(std::string(1, letter));
        }
    }
    return letters;
}

// Every listed form is in the program's own list, or the program takes it when it
// is tried; every entry of the program's list is on the page.
void expect_same(const std::vector<std::string>& page_forms, const std::set<std::string>& program_list,
                 const std::function<std::string(const std::string&)>& key,
                 const std::function<bool(const std::string&)>& program_takes) {
    ASSERT_FALSE(page_forms.empty()) << "the page lists nothing here";
    ASSERT_FALSE(program_list.empty()) << "nothing read from the program";
    std::set<std::string> on_page;
    for (const std::string& form : page_forms) {
        on_page.insert(key(form));
        if (!program_list.contains(key(form))) {
            EXPECT_TRUE(program_takes(typed(form))) << "the page lists " << form << ", the program refuses it";
        }
    }
    for (const std::string& entry : program_list)
        EXPECT_TRUE(on_page.contains(entry)) << "the program has " << entry << ", the page does not list it";
}

std::string option_key(const std::string& form) { return form.size() > 1 ? form.substr(1, 1) : form; }
std::string same(const std::string& form) { return form; }

// The exit statuses a page lists, with the text of each.
std::map<int, std::string> listed_statuses(const man::Page& page) {
    std::map<int, std::string> statuses;
    for (const man::Item& item : section(page, "EXIT STATUS"))
        statuses[std::stoi(item.tag)] = item.text;
    return statuses;
}

// Numbers in the help text's sentence that starts with "Exit codes:".
std::set<int> help_exit_codes(const std::string& help) {
    const size_t start = help.find("Exit codes:");
    if (start == std::string::npos) return {};
    const std::string sentence = help.substr(start, help.find('.', start) - start);
    std::set<int> codes;
    for (size_t i = 0; i < sentence.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(sentence[i]))) continue;
        size_t end = i;
        while (end < sentence.size() && std::isdigit(static_cast<unsigned char>(sentence[end]))) ++end;
        codes.insert(std::stoi(sentence.substr(i, end - i)));
        i = end;
    }
    return codes;
}

void expect_statuses(const man::Page& page, const std::set<int>& program_codes) {
    std::set<int> listed;
    for (const auto& [code, text] : listed_statuses(page)) listed.insert(code);
    EXPECT_EQ(listed, program_codes);
}

// ---- morva ------------------------------------------------------------------

// The message of one error number, taken from the program's own error routine.
std::string g_captured;
struct ProgramEnded {};

std::string morva_message(uint16_t number) {
    g_captured.clear();
    common::console_set_sink([](const char* bytes, size_t count) { g_captured.append(bytes, count); });
    common::set_exit_hook([](uint8_t) { throw ProgramEnded{}; });
    try {
        morva::fatal(number, "%s");
    } catch (const ProgramEnded&) {
    }
    morva::clear_break_state();
    common::console_set_sink(nullptr);
    return without_cr(g_captured);
}

// The words of the usage text's command block ("a[dd]", "del", ...): each line
// holds one at its start and maybe one after a tab.
std::set<std::string> morva_commands(const std::string& usage) {
    const size_t start = usage.find("command:");
    const std::string block = usage.substr(start, usage.find("\n\n", start) - start);
    std::set<std::string> words;
    for (const std::string& line : lines_of(block)) {
        std::vector<size_t> starts;
        if (line.rfind("   ", 0) == 0) starts.push_back(3);
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', tab + 1))
            starts.push_back(tab + 1);
        for (const size_t begin : starts) {
            size_t end = begin;
            while (end < line.size() && std::islower(static_cast<unsigned char>(line[end]))) ++end;
            if (end > begin && end < line.size() && line[end] == '[') end = line.find(']', end) + 1;
            if (end > begin && end < line.size() && std::isspace(static_cast<unsigned char>(line[end])))
                words.insert(line.substr(begin, end - begin));
        }
    }
    return words;
}

TEST(MorvaPage, CommandsAndOptionsAreTheProgramsOwn) {
    const man::Page page = man::read_page(MAN_DIR / "morva.1");
    const std::string usage = run_for_text(MORVA_EXE, {});
    ASSERT_NE(usage.find("command:"), std::string::npos) << usage;
    expect_same(listed_forms(page, "COMMANDS"), morva_commands(usage), same,
                [](const std::string& word) { return exit_code_of(MORVA_EXE, {word}) != morva::ERR_INVALID_COMMAND; });
    expect_same(listed_forms(page, "OPTIONS"), option_letters(usage.substr(usage.find("options:"))), option_key,
                [](const std::string& option) {
                    return exit_code_of(MORVA_EXE, {"L", "NOSUCH", option}) != morva::ERR_UNKNOWN_SWITCH;
                });
}

TEST(MorvaPage, ExitStatusesAreTheErrorTableWithItsMessages) {
    const man::Page page = man::read_page(MAN_DIR / "morva.1");
    const std::string unknown = morva_message(255);
    std::set<int> program_codes;
    for (int number = 0; number < 256; ++number)
        if (morva_message(static_cast<uint16_t>(number)) != unknown) program_codes.insert(number);
    ASSERT_FALSE(program_codes.empty());
    // The one status that is no error number: entries failed in a completed run.
    program_codes.insert(morva::EXIT_ENTRIES_FAILED);
    expect_statuses(page, program_codes);

    // Each error number quotes the program's message, up to its first argument or number.
    for (const auto& [code, text] : listed_statuses(page)) {
        std::string message = morva_message(static_cast<uint16_t>(code));
        if (message == unknown || message.find("Usage:") != std::string::npos) continue;
        message = message.substr(0, message.find_first_of("%0123456789"));
        message.erase(0, message.find_first_not_of(" \n"));
        message.erase(message.find_last_not_of(" \n") + 1);
        EXPECT_NE(text.find(message), std::string::npos) << "status " << code << " on the page: " << text
                                                          << "\nthe program says: " << message;
    }
}

// ---- unkavro ----------------------------------------------------------------

TEST(UnkavroPage, OptionsAndExitStatusesAreThoseOfTheHelpScreens) {
    const man::Page page = man::read_page(MAN_DIR / "unkavro.1");
    const std::string help = run_for_text(UNKAVRO_EXE, {"-h"});
    const size_t usage = help.find("Usage:");
    ASSERT_NE(usage, std::string::npos) << help;
    constexpr int HELP_SHOWN = 10;  // the usage screen also answers an unknown option
    expect_same(listed_forms(page, "OPTIONS"), option_letters(help.substr(usage)), option_key,
                [](const std::string& option) { return exit_code_of(UNKAVRO_EXE, {option, "NOSUCH"}) != HELP_SHOWN; });
    const std::set<int> codes = help_exit_codes(help);
    ASSERT_FALSE(codes.empty()) << help;
    expect_statuses(page, codes);
}

// ---- brenk ------------------------------------------------------------------

#ifdef BRENK_EXE

// The help text between two of its headings.
std::string help_block(const std::string& help, const std::string& from, const std::string& to) {
    const size_t start = help.find(from);
    if (start == std::string::npos) return {};
    return help.substr(start, help.find(to, start) - start);
}

// A letter, optionally with a lower-case placeholder ("Gpassword"), then two blanks.
std::set<std::string> help_letters(const std::string& block) {
    std::set<std::string> letters;
    for (size_t i = 0; i < block.size(); ++i) {
        if (!std::isupper(static_cast<unsigned char>(block[i])) || !starts_word(block, i, " \t\n")) continue;
        size_t end = i + 1;
        while (end < block.size() && std::islower(static_cast<unsigned char>(block[end]))) ++end;
        if (block.compare(end, 2, "  ") == 0) letters.insert(std::string(1, block[i]));
    }
    return letters;
}

std::string first_letter(const std::string& form) { return form.substr(0, 1); }
std::string prefix_option_key(const std::string& form) { return typed(form.substr(form[0] == '-')); }

// Option lines start with their forms ("  OT, NT  the archive gets ...").
std::set<std::string> help_prefix_options(const std::string& block) {
    std::set<std::string> keys;
    for (const std::string& line : lines_of(block)) {
        if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
        const std::string forms = line.substr(2, line.find("  ", 2) - 2);
        for (const std::string& form : man::tag_forms(forms)) keys.insert(prefix_option_key(form));
    }
    return keys;
}

class BrenkPage : public ::testing::Test {
protected:
    void SetUp() override {
        help = run_for_text(BRENK_EXE, {});
        const size_t usage = help.find("Usage:");
        if (usage == std::string::npos) GTEST_SKIP() << "brenk shows no help text yet";
        usage_line = help.substr(usage, help.find('\n', usage) - usage);
    }

    // The program takes an argument when it does not answer it with its help text;
    // the exit codes of these runs are kept.
    bool takes(const std::vector<std::string>& args) {
        harness::Sandbox sandbox;
        const harness::RunResult result = sandbox.run(BRENK_EXE, args);
        observed_codes.insert(result.exit_code);
        return without_cr(result.output).find(usage_line) == std::string::npos;
    }

    std::string help;
    std::string usage_line;
    std::set<int> observed_codes;
    const man::Page page = man::read_page(MAN_DIR / "brenk.1");
};

TEST_F(BrenkPage, CommandsSuffixesAndOptionsAreThoseOfTheHelpText) {
    expect_same(listed_forms(page, "COMMANDS"), help_letters(help_block(help, "Commands", "Suffixes:")), first_letter,
                [this](const std::string& command) { return takes({command, "NOSUCH"}); });
    expect_same(listed_forms(page, "SUFFIXES"), help_letters(help_block(help, "Suffixes:", "Options before")),
                first_letter, [this](const std::string& suffix) { return takes({"A" + suffix, "NOSUCH"}); });
    expect_same(listed_forms(page, "OPTIONS"), help_prefix_options(help_block(help, "Options before", "Options start")),
                prefix_option_key, [this](const std::string& option) { return takes({option, "V", "NOSUCH"}); });
}

TEST_F(BrenkPage, ExitStatusesCoverWhatTheProgramEndsWith) {
    const std::set<int> help_codes = help_exit_codes(help);
    if (!help_codes.empty()) expect_statuses(page, help_codes);

    // Without a list in the help text: every status that the page's own commands and
    // options end with, run against a missing archive, is on the page.
    observed_codes.insert(exit_code_of(BRENK_EXE, {}));
    for (const std::string& command : listed_forms(page, "COMMANDS")) (void)takes({typed(command), "NOSUCH"});
    for (const std::string& option : listed_forms(page, "OPTIONS")) (void)takes({typed(option), "V", "NOSUCH"});
    const std::map<int, std::string> listed = listed_statuses(page);
    for (int code : observed_codes) EXPECT_TRUE(listed.contains(code)) << "brenk ended with " << code;
}

#endif

// ---- all three --------------------------------------------------------------

#ifdef BRENK_EXE

std::string page_source(const std::string& name) {
    std::ifstream in(MAN_DIR / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the pages say of scripts and of the Linux options, run.
TEST(AllPages, VersionLineEndOfInputAndDateFormatAreWhatTheProgramsDo) {
    struct Program {
        std::string name, exe;
        std::vector<std::string> make, list;  // an archive of one file, its listing
    };
    const std::vector<Program> programs = {
        {"morva", MORVA_EXE, {"a", "T", "A.TXT"}, {"l", "T"}},
        {"brenk", BRENK_EXE, {"a", "T", "A.TXT"}, {"v", "T"}},
        {"unkavro", UNKAVRO_EXE, {}, {}},
    };
    for (const Program& p : programs) {
        const std::string source = page_source(p.name + ".1");
        // "--version": the line the page quotes, status 0.
        EXPECT_NE(source.find("\\(dq" + p.name + " (dos-archivers) \\fIversion\\fR\\(dq"), std::string::npos) << p.name;
        harness::Sandbox box;
        const harness::RunResult version = box.run(p.exe, {"--version"});
        EXPECT_EQ(version.exit_code, 0) << p.name;
        EXPECT_EQ(version.output.rfind(p.name + " (dos-archivers) ", 0), 0u) << p.name << ": " << version.output;
        EXPECT_NE(source.find("no answer: input ended"), std::string::npos) << p.name;
        if (p.make.empty()) continue;
        // DOS_DATE_FORMAT: a page that calls it unused, for a program whose
        // listing it leaves alone.
        const man::Page page = man::read_page(MAN_DIR / (p.name + ".1"));
        for (const man::Item& item : section(page, "ENVIRONMENT")) {
            if (item.tag != "DOS_DATE_FORMAT") continue;
            box.write_file("A.TXT", "a\n");
            ASSERT_EQ(box.run(p.exe, p.make).exit_code, 0) << p.name;
            harness::RunOptions day_first;
            day_first.env["DOS_DATE_FORMAT"] = "DMY";
            const bool honoured = box.run(p.exe, p.list).output != box.run(p.exe, p.list, day_first).output;
            EXPECT_EQ(item.text.rfind("Not used", 0) != 0, honoured) << p.name << ": " << item.text;
        }
    }
}

// The JSON OUTPUT section names every key of the document, and only those: the
// keys come from a real document of each program.
void collect_keys(const test_support::JsonValue& value, std::set<std::string>& keys) {
    for (const auto& [key, member] : value.object) {
        keys.insert(key);
        collect_keys(member, keys);
    }
    for (const test_support::JsonValue& element : value.array) collect_keys(element, keys);
}

TEST(AllPages, JsonOutputNamesEveryKeyOfTheDocument) {
    struct Program {
        std::string name, exe;
        std::vector<std::string> make, list;
    };
    const std::vector<Program> programs = {
        {"morva", MORVA_EXE, {"a", "T", "A.TXT"}, {"--json", "l", "T"}},
        {"brenk", BRENK_EXE, {"a", "T", "A.TXT"}, {"--json", "v", "T"}},
        {"unkavro", UNKAVRO_EXE, {}, {"--json", "T.ZIP"}},
    };
    std::set<std::string> written;
    std::map<std::string, std::set<std::string>> tags;
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        harness::Sandbox box;
        box.write_file("A.TXT", "a\n");
        if (p.make.empty()) {
            // One empty stored member named A with the file comment "c".
            std::string zip;
            const uint16_t local[] = {0x4B50, 0x0403, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
            for (const uint16_t half : local) test_support::put16(zip, half);
            zip += "A";
            const uint16_t central[] = {0x4B50, 0x0201, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
            for (const uint16_t half : central) test_support::put16(zip, half);
            zip += "Ac";
            const uint16_t end[] = {0x4B50, 0x0605, 0, 0, 1, 1, 48, 0, 31, 0, 0};
            for (const uint16_t half : end) test_support::put16(zip, half);
            box.write_file("T.ZIP", zip);
        } else {
            ASSERT_EQ(box.run(p.exe, p.make).exit_code, 0);
        }
        const harness::RunResult listed = box.run(p.exe, p.list);
        ASSERT_EQ(listed.exit_code, 0) << listed.errors;
        std::set<std::string> keys;
        collect_keys(test_support::parse_json(listed.output), keys);
        const man::Page page = man::read_page(MAN_DIR / (p.name + ".1"));
        for (const man::Item& item : section(page, "JSON OUTPUT")) tags[p.name].insert(item.tag);
        for (const std::string& key : keys) EXPECT_TRUE(tags[p.name].count(key)) << key << " is not on the page";
        written.insert(keys.begin(), keys.end());
    }
    for (const auto& [name, page_tags] : tags) {
        EXPECT_EQ(page_tags, written) << name << ": the page lists another set of keys than the programs write";
    }
}

#endif

}  // namespace
