// Opening an archive: recognising the format from its bytes and handing it to
// the format's reader; reading an entry into memory or through a sink.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "reader/state.h"

namespace dosarchivers {

const char* error_text(Error error) {
    switch (error) {
        case Error::none: return "no error";
        case Error::not_an_archive: return "not an archive";
        case Error::damaged_archive: return "damaged archive";
        case Error::bad_data: return "bad data";
        case Error::wrong_password: return "wrong password";
        case Error::needs_password: return "needs a password";
        case Error::unsupported_method: return "unsupported method";
        case Error::io_error: return "input/output error";
    }
    return "unknown error";
}

namespace {

// MRV and ARC archives start with their mark; anything else may be a ZIP
// archive, whose end record is searched from the end (so that a self-extractor's
// program in front of it does not matter).
Error recognise_and_open(State& state) {
    const std::vector<uint8_t>& b = state.bytes;
    if (b.size() >= 3 && b[0] == 'Q' && b[1] == 'V' && b[2] == 0x1A) return open_mrv(state);
    if (!b.empty() && b[0] == 0x1A) return open_arc(state);
    const Error zip = open_zip(state);
    if (zip != Error::not_an_archive) return zip;
    // An ARC archive may have a few stray bytes in front of its first header.
    return open_arc(state);
}

}  // namespace

Archive::Archive() = default;
Archive::Archive(std::shared_ptr<const State> state) : state_(std::move(state)) {}

Archive Archive::open_memory(std::vector<uint8_t> bytes, std::string password, Error* error) {
    auto state = std::make_shared<State>();
    state->bytes = std::move(bytes);
    state->password = std::move(password);
    state->error = recognise_and_open(*state);
    if (state->error != Error::none) {
        state->entries.clear();
        state->places.clear();
    }
    if (error) *error = state->error;
    return Archive(std::move(state));
}

Archive Archive::open_file(const std::string& path, std::string password, Error* error) {
    std::vector<uint8_t> bytes;
    // Only a regular file is read: a directory reports a size it does not have,
    // and a FIFO or device would wait or never end.
    std::error_code status_error;
    const bool regular = std::filesystem::is_regular_file(path, status_error);
    std::ifstream in;
    if (regular) in.open(path, std::ios::binary | std::ios::ate);
    bool read = false;
    if (regular && in) {
        const std::streamoff size = in.tellg();
        if (size >= 0) {
            bytes.resize(static_cast<size_t>(size));
            in.seekg(0);
            read = static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
        }
    }
    if (!read) {
        auto state = std::make_shared<State>();
        state->error = Error::io_error;
        if (error) *error = Error::io_error;
        return Archive(std::move(state));
    }
    return open_memory(std::move(bytes), std::move(password), error);
}

bool Archive::ok() const { return error() == Error::none; }
Error Archive::error() const { return state_ ? state_->error : Error::not_an_archive; }
Format Archive::format() const { return state_ ? state_->format : Format::zip; }

const std::vector<Entry>& Archive::entries() const {
    static const std::vector<Entry> none;
    return state_ ? state_->entries : none;
}

const std::string& Archive::comment() const {
    static const std::string none;
    return state_ ? state_->comment : none;
}

Error Archive::read(size_t index, std::vector<uint8_t>& out) const {
    out.clear();
    // Room for the stated size at once, so the copy is not regrown on every piece;
    // a hostile stated size reserves no more than 64 MB (reads stop at the stated
    // size, and past the reservation the vector grows as usual).
    if (ok() && index < state_->entries.size()) {
        constexpr uint64_t most_reserved = uint64_t{64} << 20;
        out.reserve(static_cast<size_t>(std::min(state_->entries[index].size, most_reserved)));
    }
    return read(index, [&out](const uint8_t* data, size_t count) {
        out.insert(out.end(), data, data + count);
        return true;
    });
}

Error Archive::read(size_t index, const std::function<bool(const uint8_t*, size_t)>& sink) const {
    if (!ok()) return error();
    if (index >= state_->entries.size()) return Error::io_error;
    switch (state_->format) {
        case Format::zip: return read_zip(*state_, index, sink);
        case Format::mrv: return read_mrv(*state_, index, sink);
        case Format::arc: return read_arc(*state_, index, sink);
    }
    return Error::unsupported_method;
}

}  // namespace dosarchivers
