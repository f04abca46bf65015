// The look-ahead reads, the workers' compression and the replay in the run's order.
#include "morva/compress_ahead.h"

#include <algorithm>
#include <cstring>
#include <mutex>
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

struct AheadFile {
    std::vector<uint8_t> input;
    uint64_t cost = 0;
    // Filled by the worker.
    std::vector<uint8_t> output;
    std::vector<Event> events;
    EngineResult result{};
    uint32_t crc = 0xFFFFFFFF;
    common::DoneFlag done;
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

// The serial read_source over the read source, noting each read of the file.
uint16_t file_read(void* context, uint8_t* buffer, uint16_t count) {
    AheadFile& f = *static_cast<AheadFile*>(context);
    const uint32_t total = static_cast<uint32_t>(f.input.size());
    if (count >= SOURCE_READ_AHEAD) {
        f.events.push_back({true, 0, 0});
        const uint32_t n = count < total - f.file_pos ? count : total - f.file_pos;
        std::memcpy(buffer, f.input.data() + f.file_pos, n);
        f.file_pos += n;
        return static_cast<uint16_t>(n);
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
    std::memcpy(buffer, f.input.data() + f.block_start + f.block_pos, n);
    f.block_pos += n;
    return static_cast<uint16_t>(n);
}

uint16_t file_block_full(void* context) {
    AheadFile& f = *static_cast<AheadFile*>(context);
    const size_t used = static_cast<size_t>(f.window.write_ptr - f.output.data());
    f.output.resize(f.output.size() * 2);
    f.window.write_ptr = f.output.data() + used;
    f.window.end_ptr = f.output.data() + f.output.size();
    return 0;
}

uint16_t file_progress(void* context, uint32_t bytes_read, uint32_t bytes_written) {
    static_cast<AheadFile*>(context)->events.push_back({false, bytes_read, bytes_written});
    return 0;
}

void run_file(CompressAhead& ahead, AheadFile& f) {
    CompressorState* compressor = nullptr;
    {
        std::lock_guard<std::mutex> lock(ahead.compressors_mutex);
        if (!ahead.compressors.empty()) {
            compressor = ahead.compressors.back();
            ahead.compressors.pop_back();
        }
    }
    if (!compressor) compressor = new_compressor();
    f.output.resize(f.input.size() + f.input.size() / 8 + 4096);
    f.window = {f.output.data(), f.output.data() + f.output.size(), nullptr};
    const CompressJob job{ahead.settings->compression_index, &f.window, &f, &file_read, &file_block_full,
                          &file_progress};
    f.result = compress_stream(*compressor, job);
    f.crc = common::crc32_update(f.crc, f.input.data(), f.input.size());
    std::lock_guard<std::mutex> lock(ahead.compressors_mutex);
    ahead.compressors.push_back(compressor);
}

// Reads the whole file; false when it cannot be opened, read or has another size.
bool read_whole(const EntryNode& node, std::vector<uint8_t>& bytes) {
    std::string path = node.source_directory;
    path += node.name;
    const dos::Result<dos::Handle> opened = dos::open_file(path.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    if (!opened.ok()) return false;
    bytes.resize(static_cast<size_t>(node.size) + 1);  // one more: a file that grew reads more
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
    bytes.resize(got_all);
    return true;
}

void walk_ahead(CompressAhead& ahead) {
    const RunSettings& settings = *ahead.settings;
    while (ahead.cursor && ahead.files.size() < ahead.max_jobs) {
        const EntryNode& node = *ahead.cursor;
        const uint64_t cost = 2 * static_cast<uint64_t>(node.size) + 1;
        const bool skipped = std::strcmp(node.name, settings.archive_name_part) == 0 ||
                             std::strcmp(node.name, TEMP_ARCHIVE_NAME) == 0 || cost > AHEAD_BYTES;
        if (!skipped && ahead.held + cost > AHEAD_BYTES) return;
        ahead.walked.insert(&node);
        ahead.cursor = node.next_file;
        if (skipped) continue;
        auto file = std::make_unique<AheadFile>();
        if (!read_whole(node, file->input)) continue;
        file->cost = cost;
        ahead.held += cost;
        AheadFile* handed = file.get();
        ahead.files.emplace(&node, std::move(file));
        ahead.pool->submit([&ahead, handed] {
            run_file(ahead, *handed);
            handed->done.set();
        });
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
    // the walk. The walk goes on from this file.
    if (!ahead.walked.count(&node)) ahead.cursor = &node;
    walk_ahead(ahead);
    const auto found = ahead.files.find(&node);
    if (found == ahead.files.end()) return false;
    std::unique_ptr<AheadFile> f = std::move(found->second);
    ahead.files.erase(found);
    f->done.wait();
    ahead.held -= f->cost;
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
