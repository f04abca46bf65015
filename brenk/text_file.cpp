// load_text_file and next_text_line.
#include "brenk/text_file.h"

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "dos/system.h"

namespace brenk {
namespace {

constexpr uint32_t MAX_TEXT_FILE = 32768;
constexpr size_t MAX_LINE = 64;

}  // namespace

TextFile::~TextFile() { release(); }

void TextFile::release() {
    if (data_ != nullptr) dos::free_paragraphs(data_);
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
}

bool TextFile::load(RunState& run, const std::string& path) {
    release();
    const dos::Result<dos::Handle> opened = dos::open_file(path.c_str(), dos::ACCESS_READ | run.options.share_mode);
    if (!opened.ok()) return false;
    const dos::Result<uint32_t> end = dos::seek_file(opened.value, 0, dos::SEEK_FROM_END);
    uint32_t size = end.ok() ? end.value : 0;
    if (size > MAX_TEXT_FILE) {
        // Names past the cut would be left out without a word (and the run
        // would end as if all had been taken): say so, and end with 1.
        warn(run, text::TEXT_FILE_CUT, path);
        size = MAX_TEXT_FILE;
    }
    dos::seek_file(opened.value, 0, dos::SEEK_FROM_START);
    data_ = static_cast<uint8_t*>(dos::allocate_paragraphs((size + 15) / 16 + (size == 0 ? 1 : 0)));
    if (data_ == nullptr) {
        dos::close_file(opened.value);
        fatal(run, text::NO_MEMORY_FOR_LIST, path);
    }
    const dos::Result<uint32_t> got = dos::read_file(opened.value, data_, size);
    dos::close_file(opened.value);
    size_ = got.ok() ? got.value : 0;
    position_ = 0;
    return true;
}

bool TextFile::next_line(std::string& line) {
    line.clear();
    while (data_ != nullptr && position_ < size_) {
        const uint8_t c = data_[position_++];
        if (c == '\r' || c == 0x1A) return true;
        if (c == '\n' || c == ' ') continue;
        line += static_cast<char>(c);
        if (line.size() == MAX_LINE) return true;
    }
    // A last line without its end is dropped.
    release();
    line.clear();
    return false;
}

}  // namespace brenk
