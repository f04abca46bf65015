// One file through the method choice.
//
// The first pass reads the file once and at the same time computes its CRC,
// packs it (counting the packed symbols) and crunches the packed stream, or,
// for a large text file or a huge file, squashes the raw bytes. The LZW
// output waits in the temporary buffer. Squeezing is estimated from the
// counts only when the LZW result leaves room for it to win; squash mode has
// no counts yet and gets them from a second, counting pass. The smallest
// result wins, in a fixed order on ties: storing, then the LZW method, then
// packing, then squeezing. Only storing, packing and squeezing read the file
// again to produce their data; the LZW data already exists.
#include "brenk/coders/coders.h"
#include "brenk/coders/garble.h"
#include "brenk/coders/lzw.h"
#include "brenk/coders/method_choice.h"
#include "brenk/coders/packer.h"
#include "brenk/coders/squeezer.h"
#include "brenk/coders/temp_output.h"
#include "common/crc16.h"

namespace brenk {

namespace {

constexpr std::size_t BLOCK_SIZE = 4096;
constexpr std::size_t SQUASH_BLOCK_SIZE = 5632;
constexpr std::size_t COPY_PIECE = 53248;
constexpr std::uint32_t MIN_SQUEEZE_LENGTH = 6144;
// The text test looks at this many leading bytes and allows this many
// control or high bytes among them.
constexpr std::size_t TEXT_SAMPLE = 2048;
constexpr std::size_t TEXT_ODD_LIMIT = 256;

bool looks_like_text(const std::uint8_t* block, std::size_t count) {
    if (count < TEXT_SAMPLE) return true;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < TEXT_SAMPLE; ++i) odd += block[i] < 9 || block[i] >= 128;
    return odd < TEXT_ODD_LIMIT;
}

}  // namespace

struct CoderWorkAreas::Areas {
    explicit Areas(std::size_t temp_size)
        : temp_buffer(new std::uint8_t[temp_size]), temp(temp_buffer.get(), temp_size) {}

    LzwCoder lzw;
    Packer packer;
    Squeezer squeezer;
    std::uint8_t block[SQUASH_BLOCK_SIZE];
    std::uint8_t chunk[CHUNK_ROOM];
    std::uint8_t scratch[COPY_PIECE];
    std::unique_ptr<std::uint8_t[]> temp_buffer;
    TempOutput temp;
};

CoderWorkAreas::CoderWorkAreas(std::size_t temp_buffer_size)
    : work(std::make_unique<Areas>(temp_buffer_size > 0 ? temp_buffer_size : 1)) {}

CoderWorkAreas::~CoderWorkAreas() = default;

namespace {

// The state of one call of compress_file.
class FileJob {
public:
    FileJob(Host& host, const FileOptions& options, CoderWorkAreas& run)
        : host_(host), options_(options), run_(run), w_(*run.work) {}

    EntryResult run();

private:
    // Sets data and count to the next piece of compression input; false at
    // the end of the file. A piece may be empty (a run swallowed a block).
    bool next_chunk(const std::uint8_t*& data, std::size_t& count);
    void choose_mode();
    void first_pass();
    void counting_pass();
    void rewind();
    void show_method(const char* word, std::uint32_t size);
    std::uint32_t write_stored();
    std::uint32_t write_packed();
    std::uint32_t write_squeezed();

    Host& host_;
    const FileOptions& options_;
    CoderWorkAreas& run_;
    CoderWorkAreas::Areas& w_;
    Garbler garbler_;

    std::uint32_t file_length_ = 0;
    std::uint32_t packed_size_ = 0;
    std::uint32_t lzw_size_ = 0;
    std::uint32_t squeezed_size_ = NO_SIZE;
    std::uint16_t crc_ = 0;
    std::uint32_t header_length_ = 0;
    LzwMode mode_ = LzwMode::crunch;
    bool is_text_ = false;
    bool first_pass_ = true;
    bool first_block_ = true;
    std::size_t block_count_ = 0;
    std::size_t block_pos_ = 0;
    // Second passes read no more than the first pass found, so a file that
    // grows in between cannot push the entry past its header's size.
    std::uint32_t read_left_ = NO_SIZE;
    // CRC-16 and count of the bytes the last pass read again: the data of a
    // stored, packed or squeezed entry come from that pass.
    std::uint16_t reread_crc_ = 0;
    std::uint32_t reread_length_ = 0;
};

bool FileJob::next_chunk(const std::uint8_t*& data, std::size_t& count) {
    if (block_pos_ == block_count_) {
        std::size_t want = mode_ == LzwMode::squash && !first_block_ ? SQUASH_BLOCK_SIZE : BLOCK_SIZE;
        if (want > read_left_) want = read_left_;
        const std::size_t n = want > 0 ? host_.read_block(w_.block, want) : 0;
        if (n == 0) return false;
        read_left_ -= read_left_ == NO_SIZE ? 0 : static_cast<std::uint32_t>(n);
        file_length_ += static_cast<std::uint32_t>(n);
        if (first_pass_) {
            crc_ = common::crc16_update(crc_, w_.block, n);
        } else {
            reread_crc_ = common::crc16_update(reread_crc_, w_.block, n);
            reread_length_ += static_cast<std::uint32_t>(n);
        }
        block_count_ = n;
        block_pos_ = 0;
        if (first_block_) {
            first_block_ = false;
            is_text_ = looks_like_text(w_.block, n);
            choose_mode();
        }
        if (mode_ == LzwMode::squash) {
            block_pos_ = n;
            data = w_.block;
            count = n;
            return true;
        }
    }
    std::size_t taken = 0;
    count = w_.packer.pack(w_.block + block_pos_, block_count_ - block_pos_, w_.chunk, &taken);
    block_pos_ += taken;
    packed_size_ += static_cast<std::uint32_t>(count);
    data = w_.chunk;
    return true;
}

void FileJob::choose_mode() {
    if (!options_.squash_disabled && ((is_text_ && options_.large_file) || options_.huge_file)) {
        mode_ = LzwMode::squash;
        packed_size_ = NO_SIZE;
    } else {
        mode_ = LzwMode::crunch;
        w_.packer.clear_counts();
    }
}

void FileJob::first_pass() {
    bool started = false;
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    while (next_chunk(data, count)) {
        if (count == 0) continue;
        if (!started) {
            host_.put_text(mode_ == LzwMode::squash ? " squashing " : " crunching ");
            w_.lzw.start(mode_, is_text_, data[0], w_.temp, host_, run_.switch_ratio, run_.ratio_use);
            started = true;
            ++data;
            --count;
        }
        w_.lzw.compress(data, count);
    }
    first_pass_ = false;
    if (mode_ == LzwMode::crunch) {
        std::uint8_t tail[2];
        const std::size_t n = w_.packer.close(tail);
        packed_size_ += static_cast<std::uint32_t>(n);
        // Any non-empty file gave a chunk already, so the coder has started.
        if (started) w_.lzw.compress(tail, n);
    }
    if (started) lzw_size_ = w_.lzw.finish();
}

void FileJob::rewind() {
    host_.rewind_input(file_length_);
    mode_ = LzwMode::crunch;
    w_.packer.reset();
    block_count_ = 0;
    block_pos_ = 0;
    read_left_ = header_length_;
    reread_crc_ = 0;
    reread_length_ = 0;
}

void FileJob::counting_pass() {
    rewind();
    packed_size_ = 0;
    file_length_ = 0;
    w_.packer.clear_counts();
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    while (next_chunk(data, count)) {
    }
    mode_ = LzwMode::squash;
    std::uint8_t tail[2];
    packed_size_ += static_cast<std::uint32_t>(w_.packer.close(tail));
}

void FileJob::show_method(const char* word, std::uint32_t size) {
    // Steps back over " crunching " or " squashing " (or the blanks of an
    // empty file), all but its first blank.
    host_.put_text("\b\b\b\b\b\b\b\b\b\b");
    host_.put_text(word);
    host_.put_text(" (");
    host_.put_ratio(file_length_, size);
    host_.put_text("),");
}

std::uint32_t FileJob::write_stored() {
    if (file_length_ == 0) host_.put_text("           ");
    show_method("storing  ", file_length_);
    host_.seek_input_start();
    reread_crc_ = 0;
    reread_length_ = 0;
    std::uint32_t left = file_length_;
    std::uint32_t written = 0;
    while (left > 0) {
        const std::size_t want = left < COPY_PIECE ? left : COPY_PIECE;
        const std::size_t n = host_.read_input_direct(w_.scratch, want);
        if (n == 0) break;
        reread_crc_ = common::crc16_update(reread_crc_, w_.scratch, n);
        reread_length_ += static_cast<std::uint32_t>(n);
        garbler_.apply(w_.scratch, n);
        host_.out_write(w_.scratch, n);
        left -= static_cast<std::uint32_t>(n);
        written += static_cast<std::uint32_t>(n);
    }
    return written;
}

std::uint32_t FileJob::write_packed() {
    const std::uint32_t size = packed_size_;
    rewind();
    show_method("packing  ", size);
    std::uint32_t written = 0;
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    while (next_chunk(data, count)) {
        // The chunk buffer is ours and its symbols are counted: garble in place.
        garbler_.apply(w_.chunk, count);
        host_.out_write(w_.chunk, count);
        written += static_cast<std::uint32_t>(count);
    }
    std::uint8_t tail[2];
    const std::size_t n = w_.packer.close(tail);
    garbler_.apply(tail, n);
    host_.out_write(tail, n);
    return written + static_cast<std::uint32_t>(n);
}

std::uint32_t FileJob::write_squeezed() {
    rewind();
    show_method("squeezing", squeezed_size_);
    SqueezeEncoder encoder(host_, garbler_, w_.squeezer, w_.scratch, COPY_PIECE);
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    while (next_chunk(data, count)) encoder.encode(data, count);
    std::uint8_t tail[2];
    encoder.encode(tail, w_.packer.close(tail));
    return encoder.finish();
}

EntryResult FileJob::run() {
    garbler_.start(options_.password);
    w_.temp.start(host_);
    w_.packer.reset();
    first_pass();

    header_length_ = file_length_;
    squeezed_size_ = NO_SIZE;
    if (file_length_ >= MIN_SQUEEZE_LENGTH) {
        bool estimate;
        if (mode_ == LzwMode::crunch) {
            estimate = lzw_size_ >= packed_size_ || lzw_size_ + (file_length_ >> 2) >= file_length_;
        } else {
            estimate = lzw_size_ + (file_length_ >> 3) >= file_length_;
            if (estimate) counting_pass();
        }
        if (estimate) squeezed_size_ = w_.squeezer.estimate(w_.packer.counts());
    }

    EntryResult entry;
    entry.length = header_length_;
    entry.crc = crc_;
    entry.method = choose_method(MethodSizes{file_length_, packed_size_, lzw_size_, squeezed_size_},
                                 mode_ == LzwMode::squash);
    switch (entry.method) {
    case METHOD_STORED:
        entry.size = file_length_;
        break;
    case METHOD_PACKED:
        entry.size = packed_size_;
        break;
    case METHOD_SQUEEZED:
        entry.size = squeezed_size_;
        break;
    default:
        entry.size = lzw_size_;
        break;
    }

    const std::uint32_t size_field = host_.out_position() + 15;
    host_.write_header(entry);
    std::uint32_t written = entry.size;
    switch (entry.method) {
    case METHOD_STORED:
        written = write_stored();
        break;
    case METHOD_PACKED:
        written = write_packed();
        break;
    case METHOD_SQUEEZED:
        written = write_squeezed();
        break;
    default:
        host_.put_text("(");
        host_.put_ratio(file_length_, entry.size);
        host_.put_text("),");
        w_.temp.copy_to_output(garbler_, w_.scratch, COPY_PIECE);
        break;
    }
    // Only a file that changed between the passes gives other data than the
    // first pass measured; the header then tells the real size, so the
    // archive stays readable past this entry.
    if (written != entry.size) {
        host_.out_patch_u32(size_field, written);
        entry.size = written;
    }
    // The same file changed: the entry holds what the second pass read, so its
    // check and length must be of those bytes, or every reader reports a CRC
    // error. The CRC (2 bytes at 8 past the size field) and the length (4 bytes
    // at 10) are written with two 4-byte patches, the second overwriting the
    // half of the length the first one wrote.
    const bool reread = entry.method == METHOD_STORED || entry.method == METHOD_PACKED ||
                        entry.method == METHOD_SQUEEZED;
    if (reread && (reread_crc_ != entry.crc || reread_length_ != entry.length)) {
        host_.out_patch_u32(size_field + 8, reread_crc_ | (reread_length_ & 0xFFFFu) << 16);
        host_.out_patch_u32(size_field + 10, reread_length_);
        entry.crc = reread_crc_;
        entry.length = reread_length_;
        entry.file_changed = true;
    }
    host_.put_line(" done.");
    return entry;
}

}  // namespace

EntryResult compress_file(Host& host, const FileOptions& options, CoderWorkAreas& run) {
    run.ratio_use = CoderWorkAreas::RatioUse{};
    FileJob job(host, options, run);
    return job.run();
}

}  // namespace brenk
