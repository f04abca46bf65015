// The arguments that are not option words: list files, the archive name, the
// destination directory and the file patterns.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/files.h"
#include "unkavro/channel.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"

namespace unkavro {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool names_directory(const char* path) {
    const dos::Result<uint8_t> attributes = dos::get_attributes(path);
    return attributes.ok() && (attributes.value & dos::ATTR_DIRECTORY) != 0;
}

// Byte source over a list file, one DOS read per 512 bytes.
class ListReader {
public:
    explicit ListReader(dos::Handle handle) : handle_(handle) {}
    // The next byte without taking it; -1 at the end of the file.
    int peek() {
        if (pos_ == count_) {
            const dos::Result<uint32_t> got = dos::read_file(handle_, buffer_, sizeof buffer_);
            count_ = got.ok() ? got.value : 0;
            pos_ = 0;
            if (count_ == 0) return -1;
        }
        return buffer_[pos_];
    }
    void take() { ++pos_; }

private:
    dos::Handle handle_;
    uint8_t buffer_[512];
    uint32_t count_ = 0;
    uint32_t pos_ = 0;
};

constexpr int CTRL_Z = 0x1A;

bool ends_list(int c) { return c < 0 || c == CTRL_Z || c == 0xFF; }
bool ends_entry(int c) { return ends_list(c) || c == '\r' || c == '\n'; }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void add_pattern(RunNames& names, const char* pattern, uint32_t length) {
    // One block holds the node and its text.
    void* block = std::malloc(sizeof(PatternNode) + length + 1);
    if (block == nullptr) fatal_error(text::OUT_OF_MEMORY, "", EXIT_NO_MEMORY_FOR_NAMES);
    PatternNode* node = static_cast<PatternNode*>(block);
    node->text = static_cast<char*>(block) + sizeof(PatternNode);
    for (uint32_t i = 0; i < length; ++i) node->text[i] = upper(pattern[i]);
    node->text[length] = '\0';
    node->next = names.patterns;
    names.patterns = node;
}

void read_list_file(RunNames& names, const char* path) {
    const dos::Result<dos::Handle> opened = dos::open_file(path, archive_open_mode());
    if (!opened.ok()) fatal_error(text::CANT_OPEN, path, EXIT_NOT_FOUND);
    ListReader in(opened.value);
    char entry[NAME_BUFFER];
    for (;;) {
        int c = in.peek();
        while (is_blank(c)) {
            in.take();
            c = in.peek();
        }
        if (ends_list(c)) break;
        uint32_t length = 0;
        while (!ends_entry(c)) {
            in.take();
            if (length == NAME_BUFFER - 1) break;  // the 80th character is dropped
            entry[length++] = static_cast<char>(c);
            c = in.peek();
        }
        while (length > 0 && (entry[length - 1] == ' ' || entry[length - 1] == '\t')) --length;
        add_pattern(names, entry, length);
    }
    dos::close_file(opened.value);
}

void take_argument(RunNames& names, const char* argument) {
    // A copy with forward slashes; only the archive name and the destination have
    // a length limit, a pattern may be as long as the command line allows.
    std::string copy(argument);
    for (char& c : copy) {
        if (c == '\\') c = '/';
    }
    const char* arg = copy.c_str();
    const size_t length = copy.size();

    if (arg[0] == '@') {
        read_list_file(names, arg + 1);
        return;
    }
    // The archive name is never empty once taken: it has at least its extension.
    if (names.archive[0] == '\0') {
        const char* slash = std::strrchr(arg, '/');
        const char* dot = std::strrchr(arg, '.');
        const bool has_extension = dot != nullptr && (slash == nullptr || dot > slash);
        const size_t total = length + (has_extension ? 0 : std::strlen(text::DEFAULT_EXTENSION));
        if (total >= NAME_BUFFER) fatal_error(text::NAME_TOO_LONG, argument, EXIT_NOT_FOUND);
        std::strcpy(names.archive, arg);
        if (!has_extension) std::strcat(names.archive, text::DEFAULT_EXTENSION);
        return;
    }
    const bool wild = std::strchr(arg, '*') != nullptr || std::strchr(arg, '?') != nullptr;
    const char last = length == 0 ? '\0' : arg[length - 1];
    if (last == '/' || arg[0] == '/' || std::strchr(arg, ':') != nullptr ||
        (!wild && length != 0 && names_directory(arg))) {
        const bool needs_separator = last != '/' && last != ':';
        if (length + (needs_separator ? 1 : 0) >= NAME_BUFFER) fatal_error(text::NAME_TOO_LONG, argument, EXIT_NOT_FOUND);
        std::strcpy(names.destination, arg);
        if (needs_separator) std::strcat(names.destination, "/");
        return;
    }
    add_pattern(names, arg, static_cast<uint32_t>(length));
}

void finish_arguments(RunNames& names) {
    if (names.archive[0] == '\0') show_help_screen(HelpScreen::usage);
    if (names.patterns == nullptr) add_pattern(names, text::DEFAULT_PATTERN, static_cast<uint32_t>(std::strlen(text::DEFAULT_PATTERN)));
}

}  // namespace unkavro
