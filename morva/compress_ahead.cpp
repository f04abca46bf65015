// The look-ahead reads, the workers' compression and the replay in the run's order.
#include "morva/compress_ahead.h"

#include <algorithm>
#include <memory>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/crc32.h"
#include "common/threads.h"
#include "dos/files.h"
#include "dos/system.h"
#include "morva/spill.h"
#include "morva/tree.h"

namespace morva {
namespace {

// A place in the serial run: a report of the engine, or a read of the source.
struct Event {
    bool read;
    uint32_t bytes_read;
    uint32_t bytes_written;
};

// A byte buffer whose bytes start unset: sources and streams are written whole
// before they are read, and setting them first would touch every page twice.
struct Buffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    uint8_t* data() { return bytes.get(); }
    const uint8_t* data() const { return bytes.get(); }
    size_t size() const { return length; }
    void allocate(size_t n) {
        bytes.reset(new uint8_t[n]);
        length = n;
    }
    // Keeps the first `keep` bytes.
    void grow(size_t n, size_t keep) {
        std::unique_ptr<uint8_t[]> larger(new uint8_t[n]);
        if (keep > 0) std::memcpy(larger.get(), bytes.get(), keep);
        bytes = std::move(larger);
        length = n;
    }
};

struct AheadFile {
    Buffer input;
    uint64_t cost = 0;
    // Filled by the worker.
    Buffer output;
    std::vector<Event> events;
    EngineResult result{};
    uint32_t crc = 0xFFFFFFFF;
    common::DoneFlag done;
    // A large file is parsed in parts, on as many workers; the last one to finish
    // joins them.
    std::vector<PartParse> parts;
    uint32_t part_length = 0;
    // A worker ran out of memory: the run compresses the file itself.
    std::atomic<bool> failed{false};
    std::atomic<size_t> parts_left{0};
    // The worker's reading and writing state.
    uint32_t file_pos = 0;     // bytes the serial run would have read from the file
    uint32_t block_start = 0;  // its read-ahead block: where it starts, its fill and use
    uint32_t block_fill = 0;
    uint32_t block_pos = 0;
    OutputWindow window{nullptr, nullptr, nullptr};
};

}  // namespace

struct CompressAhead {
    const RunSettings* settings = nullptr;
    unsigned max_jobs = 0;
    const EntryNode* cursor = nullptr;  // the next file the walk reads
    std::unordered_set<const EntryNode*> walked;
    std::unordered_map<const EntryNode*, std::unique_ptr<AheadFile>> files;
    uint64_t held = 0;
    std::mutex compressors_mutex;
    std::vector<CompressorState*> compressors;
    // Last, so that it goes first: no worker runs once the rest is released.
    std::unique_ptr<common::WorkPool> pool;
};

void CompressAheadEnd::operator()(CompressAhead* ahead) const {
    ahead->pool.reset();
    for (CompressorState* c : ahead->compressors) free_compressor(c);
    delete ahead;
}

namespace {

// The serial read_source's steps for a request of count bytes, noting each read of
// the file; the bytes it gives are at input[from, from + result).
uint32_t serial_read_step(AheadFile& f, uint32_t count, uint32_t& from) {
    const uint32_t total = static_cast<uint32_t>(f.input.size());
    if (count >= SOURCE_READ_AHEAD) {
        f.events.push_back({true, 0, 0});
        const uint32_t n = count < total - f.file_pos ? count : total - f.file_pos;
        from = f.file_pos;
        f.file_pos += n;
        return n;
    }
    if (f.block_pos == f.block_fill) {
        f.events.push_back({true, 0, 0});
        f.block_start = f.file_pos;
        f.block_fill = total - f.file_pos < SOURCE_READ_AHEAD ? total - f.file_pos : SOURCE_READ_AHEAD;
        f.file_pos += f.block_fill;
        f.block_pos = 0;
    }
    const uint32_t held = f.block_fill - f.block_pos;
    const uint32_t n = count < held ? count : held;
    from = f.block_start + f.block_pos;
    f.block_pos += n;
    return n;
}

uint16_t file_read(void* context, uint8_t* buffer, uint16_t count) {
    AheadFile& f = *static_cast<AheadFile*>(context);
    uint32_t from = 0;
    const uint32_t n = serial_read_step(f, count, from);
    std::memcpy(buffer, f.input.data() + from, n);
    return static_cast<uint16_t>(n);
}

void file_source_read(void* context, uint16_t count) {
    uint32_t from = 0;
    serial_read_step(*static_cast<AheadFile*>(context), count, from);
}

uint16_t file_block_full(void* context) {
    AheadFile& f = *static_cast<AheadFile*>(context);
    const size_t used = static_cast<size_t>(f.window.write_ptr - f.output.data());
    f.output.grow(f.output.size() * 2, used);
    f.window.write_ptr = f.output.data() + used;
    f.window.end_ptr = f.output.data() + f.output.size();
    return 0;
}

uint16_t file_progress(void* context, uint32_t bytes_read, uint32_t bytes_written) {
    static_cast<AheadFile*>(context)->events.push_back({false, bytes_read, bytes_written});
    return 0;
}

void take_crc(AheadFile& f) { f.crc = common::crc32_update(0xFFFFFFFF, f.input.data(), f.input.size()); }

CompressorState* take_compressor(CompressAhead& ahead) {
    {
        std::lock_guard<std::mutex> lock(ahead.compressors_mutex);
        if (!ahead.compressors.empty()) {
            CompressorState* c = ahead.compressors.back();
            ahead.compressors.pop_back();
            return c;
        }
    }
    return new_compressor();
}

void give_back(CompressAhead& ahead, CompressorState* compressor) {
    std::lock_guard<std::mutex> lock(ahead.compressors_mutex);
    ahead.compressors.push_back(compressor);
}

void start_output(AheadFile& f) {
    f.output.allocate(f.input.size() + f.input.size() / 8 + 4096);
    f.window = {f.output.data(), f.output.data() + f.output.size(), nullptr};
    f.events.clear();
    f.file_pos = f.block_start = f.block_fill = f.block_pos = 0;
}

void run_file(CompressAhead& ahead, AheadFile& f) {
    CompressorState* compressor = take_compressor(ahead);
    start_output(f);
    const CompressJob job{ahead.settings->compression_index, &f.window, &f, &file_read, &file_block_full,
                          &file_progress};
    f.result = compress_stream(*compressor, job);
    give_back(ahead, compressor);
}

// Ranges of blocks written by whichever worker comes first. A worker that comes
// after the last range was taken only counts: the ranges are then no longer its
// to touch.
struct RangeWork {
    const BlockPlan* plan = nullptr;
    std::vector<RangeBits> ranges;
    std::atomic<size_t> next{0};
    std::atomic<size_t> left{0};
    std::atomic<bool> failed{false};
    common::DoneFlag done;
};

void encode_ranges(CompressAhead& ahead, RangeWork& work) {
    CompressorState* compressor = nullptr;
    for (;;) {
        const size_t i = work.next.fetch_add(1);
        if (i >= work.ranges.size()) break;
        try {
            if (!compressor) compressor = take_compressor(ahead);
            const size_t blocks = work.plan->block_starts.size();
            encode_range(*compressor, *work.plan, i * BLOCKS_PER_RANGE, std::min(blocks, (i + 1) * BLOCKS_PER_RANGE),
                         work.ranges[i]);
        } catch (const std::bad_alloc&) {
            work.failed = true;
        }
        if (work.left.fetch_sub(1) == 1) work.done.set();
    }
    if (compressor) give_back(ahead, compressor);
}

// The last part parsed joins them all and writes the stream; parts that do not meet
// make it compress the file as a whole.
void finish_parts(CompressAhead& ahead, AheadFile& f) {
    take_crc(f);
    bool meet = true;
    std::vector<const PartParse*> joined;
    for (size_t k = 0; k < f.parts.size(); ++k) {
        if (k > 0 && !parts_meet(f.parts[k - 1], f.parts[k])) meet = false;
        joined.push_back(&f.parts[k]);
    }
    if (!meet) {
        f.parts.clear();
        run_file(ahead, f);
        return;
    }
    // The blocks are written in ranges on as many workers as are free, this one
    // among them, then put one after the other.
    BlockPlan plan;
    plan_blocks(joined, plan);
    auto work = std::make_shared<RangeWork>();
    work->plan = &plan;
    const size_t blocks = plan.block_starts.size();
    work->ranges.resize((blocks + BLOCKS_PER_RANGE - 1) / BLOCKS_PER_RANGE);
    work->left = work->ranges.size();
    const size_t helpers = std::min<size_t>(work->ranges.size() - 1, ahead.pool->size() - 1);
    for (size_t i = 0; i < helpers; ++i) ahead.pool->submit_first([&ahead, work] { encode_ranges(ahead, *work); });
    encode_ranges(ahead, *work);
    work->done.wait();
    if (work->failed) throw std::bad_alloc();
    start_output(f);
    const EncodeJob job{&f.window, &f, &file_block_full, &file_progress, &file_source_read};
    f.result = join_ranges(plan, work->ranges, job);
    f.parts.clear();
}

void parse_one_part(CompressAhead& ahead, AheadFile& f, size_t k) {
    const uint32_t size = static_cast<uint32_t>(f.input.size());
    const uint32_t start = static_cast<uint32_t>(k) * f.part_length;
    const uint32_t end = k + 1 < f.parts.size() ? start + f.part_length : 0;
    const PartSource source{f.input.data(), size, start == 0 ? 0 : start - PART_WARM_UP, start, end,
                            ahead.settings->compression_index};
    CompressorState* compressor = take_compressor(ahead);
    parse_part(*compressor, source, f.parts[k]);
    give_back(ahead, compressor);
}

// Reads the whole file; false when it cannot be opened, read or has another size.
bool read_whole(const EntryNode& node, Buffer& bytes) {
    std::string path = node.source_directory;
    path += node.name;
    const dos::Result<dos::Handle> opened = dos::open_file(path.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    if (!opened.ok()) return false;
    try {
        bytes.allocate(static_cast<size_t>(node.size) + 1);  // one more: a file that grew reads more
    } catch (const std::bad_alloc&) {
        dos::close_file(opened.value);
        return false;
    }
    size_t got_all = 0;
    bool ok = true;
    while (got_all < bytes.size()) {
        const uint32_t want = static_cast<uint32_t>(std::min<size_t>(bytes.size() - got_all, 1u << 20));
        const dos::Result<uint32_t> got = dos::read_file(opened.value, bytes.data() + got_all, want);
        if (!got.ok()) {
            ok = false;
            break;
        }
        got_all += got.value;
        if (got.value < want) break;
    }
    dos::close_file(opened.value);
    if (!ok || got_all != node.size) return false;
    bytes.length = got_all;
    return true;
}

// Parts of about PART_SIZE each, aligned, the last one at least half as long.
uint32_t part_length(uint32_t size, size_t& parts) {
    parts = std::max<size_t>(2, (size + PART_SIZE / 2) / PART_SIZE);
    const uint32_t length = static_cast<uint32_t>((size / parts + PART_ALIGN - 1) / PART_ALIGN * PART_ALIGN);
    parts = (size + length - 1) / length;
    if (size - (parts - 1) * length < length / 2) --parts;
    return length;
}

void walk_ahead(CompressAhead& ahead) {
    const RunSettings& settings = *ahead.settings;
    while (ahead.cursor && ahead.files.size() < ahead.max_jobs) {
        const EntryNode& node = *ahead.cursor;
        const bool parted = node.size >= 2 * PART_SIZE;
        // Sources and output, and for a file in parts its tokens.
        const uint64_t cost = (parted ? 4 : 2) * static_cast<uint64_t>(node.size) + 1;
        const bool skipped = std::strcmp(node.name, settings.archive_name_part) == 0 ||
                             std::strcmp(node.name, TEMP_ARCHIVE_NAME) == 0 || cost > COMPRESS_AHEAD_BYTES;
        if (!skipped && ahead.held + cost > COMPRESS_AHEAD_BYTES) return;
        ahead.walked.insert(&node);
        ahead.cursor = node.next_file;
        if (skipped) continue;
        auto file = std::unique_ptr<AheadFile>(new (std::nothrow) AheadFile);
        if (!file) return;
        if (!read_whole(node, file->input)) continue;
        file->cost = cost;
        ahead.held += cost;
        AheadFile* handed = file.get();
        ahead.files.emplace(&node, std::move(file));
        if (!parted) {
            ahead.pool->submit([&ahead, handed] {
                try {
                    run_file(ahead, *handed);
                    take_crc(*handed);
                } catch (const std::bad_alloc&) {
                    handed->failed = true;
                }
                handed->done.set();
            });
            continue;
        }
        // The count is taken first: once the last part is in, the file is the workers'.
        size_t parts = 0;
        handed->part_length = part_length(node.size, parts);
        handed->parts.resize(parts);
        handed->parts_left = parts;
        for (size_t k = 0; k < parts; ++k) {
            ahead.pool->submit([&ahead, handed, k] {
                try {
                    parse_one_part(ahead, *handed, k);
                } catch (const std::bad_alloc&) {
                    handed->failed = true;
                }
                if (handed->parts_left.fetch_sub(1) != 1) return;
                try {
                    if (!handed->failed) finish_parts(ahead, *handed);
                } catch (const std::bad_alloc&) {
                    handed->failed = true;
                }
                handed->done.set();
            });
        }
    }
}

}  // namespace

CompressAheadPtr start_compress_ahead(const RunSettings& settings) {
    const unsigned threads = common::thread_count();
    if (threads <= 1 || settings.method == 0) return nullptr;
    CompressAheadPtr ahead(new CompressAhead);
    ahead->settings = &settings;
    ahead->max_jobs = threads * AHEAD_JOBS_PER_THREAD;
    ahead->pool = std::make_unique<common::WorkPool>(threads);
    return ahead;
}

bool take_compressed(CompressAhead& ahead, const EntryNode& node, ReportProgress report, EngineResult& result,
                     uint32_t& crc) {
    // A file the walk has not come to: the run is in another directory, or ahead of
    // the walk. The walk goes on from this file, or after it when it is small.
    if (!ahead.walked.count(&node)) {
        ahead.cursor = &node;
        if (node.size < 2 * PART_SIZE) {
            // Compressed by the run itself while the workers take the files after it.
            ahead.walked.insert(&node);
            ahead.cursor = node.next_file;
            walk_ahead(ahead);
            return false;
        }
    }
    walk_ahead(ahead);
    const auto found = ahead.files.find(&node);
    if (found == ahead.files.end()) return false;
    std::unique_ptr<AheadFile> f = std::move(found->second);
    ahead.files.erase(found);
    f->done.wait();
    ahead.held -= f->cost;
    if (f->failed) return false;
    uint32_t written = 0;
    for (const Event& e : f->events) {
        if (e.read) {
            dos::check_break();  // where the serial run reads the source
            continue;
        }
        spill_write(f->output.data() + written, e.bytes_written - written);
        written = e.bytes_written;
        report(e.bytes_read, e.bytes_written);
    }
    spill_write(f->output.data() + written, f->result.bytes_out - written);
    result = f->result;
    crc = f->crc;
    walk_ahead(ahead);
    return true;
}

}  // namespace morva
