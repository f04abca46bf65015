// The look-ahead walk, the workers' expansion and the hand-over in archive order.
#include "morva/expand_ahead.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <new>
#include <deque>
#include <mutex>
#include <vector>

#include "common/crc32.h"
#include "common/threads.h"
#include "dos/files.h"
#include "morva/engine/engine.h"
#include "morva/errors.h"
#include "morva/run_state.h"
#include "morva/selection.h"

namespace morva {
namespace {

// The pieces the serial run reads and expands in: refills of the decoder and the
// copies of a stored entry.
inline constexpr uint32_t PIECE = 0x8000;
// As in the serial run: refills after the data are used up supply nothing, and the
// ninth of them stops the stream.
inline constexpr int MAX_EMPTY_REFILLS = 8;

struct AheadJob {
    uint32_t data_start = 0;
    uint32_t packed_size = 0;
    uint8_t type = 0;
    bool keep_output = false;
    uint64_t cost = 0;
    std::vector<uint8_t> input;
    ExpandAhead* ahead = nullptr;
    // Shared with the worker under ExpandAhead::out_mutex.
    std::deque<std::vector<uint8_t>> pieces;  // expanded pieces the run has not taken
    std::vector<uint16_t> stored_pieces;      // a stored entry's pieces of its input
    uint64_t held = 0;                        // bytes in pieces
    bool finished = false;
    bool failed = false;                      // the worker ran out of memory
    std::atomic<bool> cancelled{false};
    uint32_t crc = 0xFFFFFFFF;                // final once finished
    // The decoder's reading state.
    uint32_t taken = 0;
    int empty_refills = 0;
    InputWindow window{nullptr, nullptr, nullptr};
};

}  // namespace

struct ExpandAhead {
    const RunSettings* settings = nullptr;
    unsigned max_jobs = 0;
    // The walk: where it goes on, and what it knows there.
    uint32_t position = 0;
    bool stopped = false;
    bool directory_seen = false;
    char directory_path[MAX_DIRECTORY_RECORD - 4 + 1] = {};
    uint64_t held = 0;  // entry data read
    std::deque<std::unique_ptr<AheadJob>> jobs;
    // Expanded output waiting for the run, and the entry the run is taking.
    std::mutex out_mutex;
    std::condition_variable out_changed;
    uint64_t out_held = 0;
    const AheadJob* head = nullptr;
    std::mutex decoders_mutex;
    std::vector<DecoderState*> decoders;
    // Last, so that it goes first: no worker runs once the rest is released.
    std::unique_ptr<common::WorkPool> pool;
};

void ExpandAheadEnd::operator()(ExpandAhead* ahead) const {
    {
        std::lock_guard<std::mutex> lock(ahead->out_mutex);
        for (const auto& job : ahead->jobs) job->cancelled = true;
        ahead->out_changed.notify_all();
    }
    ahead->pool.reset();
    for (DecoderState* d : ahead->decoders) free_decoder(d);
    delete ahead;
}

namespace {

uint16_t job_refill(void* context) {
    AheadJob& job = *static_cast<AheadJob*>(context);
    if (job.cancelled) return CALLBACK_ABORT;
    const uint32_t left = job.packed_size - job.taken;
    if (left == 0) return ++job.empty_refills > MAX_EMPTY_REFILLS ? CALLBACK_ABORT : 0;
    const uint32_t n = left < PIECE ? left : PIECE;
    job.window.read_ptr = job.input.data() + job.taken;
    job.window.end_ptr = job.window.read_ptr + n;
    job.taken += n;
    return 0;
}

// A piece of output waits for the run, within the bound: the entry the run is taking
// may hold HEAD_OUTPUT bytes, the others together OUTPUT_BUDGET.
uint16_t job_output(void* context, const uint8_t* bytes, uint16_t count) {
    AheadJob& job = *static_cast<AheadJob*>(context);
    job.crc = common::crc32_update(job.crc, bytes, count);
    if (job.cancelled) return CALLBACK_ABORT;
    if (!job.keep_output) return 0;
    std::vector<uint8_t> piece(bytes, bytes + count);
    ExpandAhead& ahead = *job.ahead;
    std::unique_lock<std::mutex> lock(ahead.out_mutex);
    ahead.out_changed.wait(lock, [&] {
        if (job.cancelled) return true;
        if (&job == ahead.head) return job.held + count <= HEAD_OUTPUT;
        return ahead.out_held + count <= OUTPUT_BUDGET;
    });
    if (job.cancelled) return CALLBACK_ABORT;
    job.pieces.push_back(std::move(piece));
    job.held += count;
    ahead.out_held += count;
    ahead.out_changed.notify_all();
    return 0;
}

void expand_job(ExpandAhead& ahead, AheadJob& job) {
    if (job.cancelled) return;
    if (job.type == TYPE_STORED) {
        // The output of a stored entry is its data: only the pieces are recorded.
        uint32_t remaining = job.packed_size;
        const uint8_t* at = job.input.data();
        while (remaining > 0) {
            const uint16_t n = static_cast<uint16_t>(remaining < PIECE ? remaining : PIECE);
            job.crc = common::crc32_update(job.crc, at, n);
            job.stored_pieces.push_back(n);
            at += n;
            remaining -= n;
        }
        return;
    }
    DecoderState* decoder = nullptr;
    {
        std::lock_guard<std::mutex> lock(ahead.decoders_mutex);
        if (!ahead.decoders.empty()) {
            decoder = ahead.decoders.back();
            ahead.decoders.pop_back();
        }
    }
    if (!decoder) decoder = new_decoder();
    job.window = {job.input.data(), job.input.data(), nullptr};
    expand_stream(*decoder, ExpandJob{&job.window, &job, &job_refill, &job_output});
    std::lock_guard<std::mutex> lock(ahead.decoders_mutex);
    ahead.decoders.push_back(decoder);
}

void run_job(ExpandAhead& ahead, AheadJob& job) {
    bool failed = false;
    try {
        expand_job(ahead, job);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    std::lock_guard<std::mutex> lock(ahead.out_mutex);
    job.failed = failed;
    job.finished = true;
    ahead.out_changed.notify_all();
}

// Stops a job the run will not take and waits until its worker has let it go.
void cancel_job(ExpandAhead& ahead, AheadJob& job) {
    std::unique_lock<std::mutex> lock(ahead.out_mutex);
    job.cancelled = true;
    ahead.out_changed.notify_all();
    ahead.out_changed.wait(lock, [&] { return job.finished; });
    ahead.out_held -= job.held;
    job.held = 0;
    job.pieces.clear();
    ahead.out_changed.notify_all();
}

// Reads count bytes at the walk's position; false for anything short.
bool read_at(dos::Handle handle, uint8_t* buffer, uint32_t count) {
    while (count > 0) {
        const uint32_t n = count < (1u << 20) ? count : (1u << 20);
        const dos::Result<uint32_t> got = dos::read_file(handle, buffer, n);
        if (!got.ok() || got.value != n) return false;
        buffer += n;
        count -= n;
    }
    return true;
}

// Hands the entry whose data the job holds to the workers: in archive order, or
// ahead of all (the entry the run is at).
void hand_out(ExpandAhead& ahead, std::unique_ptr<AheadJob> job, const EntryRecord& e, uint32_t data_start,
              bool first) {
    job->data_start = data_start;
    job->packed_size = e.packed_size;
    job->type = e.type;
    job->keep_output = ahead.settings->extract_mode != MODE_TEST;
    job->cost = e.packed_size;
    job->ahead = &ahead;
    if (e.type == TYPE_STORED) job->packed_size = e.size < e.packed_size ? e.size : e.packed_size;
    ahead.held += job->cost;
    AheadJob* handed = job.get();
    if (first) {
        ahead.jobs.push_front(std::move(job));
        ahead.pool->submit_first([&ahead, handed] { run_job(ahead, *handed); });
    } else {
        ahead.jobs.push_back(std::move(job));
        ahead.pool->submit([&ahead, handed] { run_job(ahead, *handed); });
    }
}

enum class Step { more, paused, stopped };

// One record of the walk, read at ahead.position (the file is positioned there).
Step walk_record(ExpandAhead& ahead, dos::Handle handle) {
    const RunSettings& settings = *ahead.settings;
    uint8_t raw[MAX_DIRECTORY_RECORD];
    const dos::Result<uint32_t> got = dos::read_file(handle, raw, MAX_ENTRY_RECORD);
    if (!got.ok() || got.value < 4) return Step::stopped;
    const uint16_t tag = static_cast<uint16_t>(raw[0] | raw[1] << 8);
    const uint16_t length = static_cast<uint16_t>(raw[2] | raw[3] << 8);
    if (tag == TAG_DIRECTORY) {
        if (length > MAX_DIRECTORY_RECORD || length < MIN_DIRECTORY_RECORD) return Step::stopped;
        if (length > got.value &&
            !read_at(handle, raw + got.value, length - got.value))
            return Step::stopped;
        decode_directory_path(raw, length, ahead.directory_path);
        ahead.directory_seen = true;
        ahead.position += length;
        if (length < got.value &&
            !dos::seek_file(handle, static_cast<int32_t>(length) - static_cast<int32_t>(got.value),
                            dos::SEEK_FROM_CURRENT).ok())
            return Step::stopped;
        return Step::more;
    }
    if (tag != TAG_ENTRY || length > MAX_ENTRY_RECORD || length < MIN_ENTRY_RECORD || got.value < length ||
        !ahead.directory_seen)
        return Step::stopped;
    EntryRecord e;
    decode_entry_record(raw, length, e);
    if (e.is_directory() && e.packed_size != 0) return Step::stopped;
    const uint64_t data_start = static_cast<uint64_t>(ahead.position) + length;
    const uint64_t next = data_start + e.packed_size;
    if (next > INT32_MAX) return Step::stopped;

    const uint64_t cost = e.packed_size;
    const bool wanted = !e.is_directory() && e.packed_size > 0 &&
                        (e.type == TYPE_STORED || e.type == TYPE_COMPRESSED) &&
                        (settings.extract_mode != MODE_FILES || is_safe_entry_name(e.name)) &&
                        is_selected(settings, ahead.directory_path, e.name) && cost <= AHEAD_BYTES;
    if (wanted && (ahead.held + cost > AHEAD_BYTES || ahead.jobs.size() >= ahead.max_jobs)) return Step::paused;
    auto job = std::unique_ptr<AheadJob>(new (std::nothrow) AheadJob);
    if (!job) return Step::stopped;
    if (wanted) {
        try {
            job->input.resize(e.packed_size);
        } catch (const std::bad_alloc&) {
            return Step::stopped;
        }
        const int32_t back = static_cast<int32_t>(got.value) - static_cast<int32_t>(length);
        if (back != 0 && !dos::seek_file(handle, -back, dos::SEEK_FROM_CURRENT).ok()) return Step::stopped;
        if (!read_at(handle, job->input.data(), e.packed_size)) return Step::stopped;
    } else if (!dos::seek_file(handle, static_cast<int32_t>(next), dos::SEEK_FROM_START).ok()) {
        return Step::stopped;
    }
    ahead.position = static_cast<uint32_t>(next);
    if (!wanted) return Step::more;
    hand_out(ahead, std::move(job), e, static_cast<uint32_t>(data_start), false);
    return Step::more;
}

// Walks on from where the walk stopped, as far as the bound allows, and puts the
// archive back at the run's position.
void walk_ahead(ExpandAhead& ahead) {
    if (ahead.stopped) return;
    ArchiveReader& reader = archive_reader();
    if (reader.position > INT32_MAX) {
        ahead.stopped = true;
        return;
    }
    if (ahead.jobs.size() >= ahead.max_jobs || ahead.held >= AHEAD_BYTES) return;
    if (!dos::seek_file(reader.handle, static_cast<int32_t>(ahead.position), dos::SEEK_FROM_START).ok()) {
        ahead.stopped = true;
    } else {
        for (;;) {
            const Step step = walk_record(ahead, reader.handle);
            if (step == Step::more) continue;
            if (step == Step::stopped) ahead.stopped = true;
            break;
        }
    }
    if (!dos::seek_file(reader.handle, static_cast<int32_t>(reader.position), dos::SEEK_FROM_START).ok())
        fatal(ERR_SEEK);
}

}  // namespace

ExpandAheadPtr start_expand_ahead(const RunSettings& settings, uint32_t first_record) {
    const unsigned threads = common::thread_count();
    if (threads <= 1) return nullptr;
    ExpandAheadPtr ahead(new ExpandAhead);
    ahead->settings = &settings;
    ahead->max_jobs = threads * AHEAD_JOBS_PER_THREAD;
    ahead->position = first_record;
    ahead->stopped = first_record > INT32_MAX;
    ahead->pool = std::make_unique<common::WorkPool>(threads);
    return ahead;
}

bool take_expanded(ExpandAhead& ahead, const EntryRecord& e, uint32_t data_start, DeliverOutput deliver,
                   uint32_t& crc) {
    // Entries the run passed by without expanding them.
    while (!ahead.jobs.empty() && ahead.jobs.front()->data_start < data_start) {
        cancel_job(ahead, *ahead.jobs.front());
        ahead.held -= ahead.jobs.front()->cost;
        ahead.jobs.pop_front();
    }
    ArchiveReader& reader = archive_reader();
    if (ahead.position < data_start && !ahead.stopped) {
        // The walk has not come to this entry: the run expands it itself while the
        // workers take the entries after it.
        ahead.position = data_start + e.packed_size;
        ahead.directory_seen = true;
        std::memcpy(ahead.directory_path, reader.directory_path, sizeof ahead.directory_path);
        if (static_cast<uint64_t>(data_start) + e.packed_size > INT32_MAX) ahead.stopped = true;
        walk_ahead(ahead);
        // Alone, it stays with the run. With others ahead it goes to a worker before
        // them, and the run writes its pieces as they come.
        if (ahead.jobs.empty() || e.packed_size == 0 || e.packed_size > AHEAD_BYTES ||
            static_cast<uint64_t>(data_start) + e.packed_size > INT32_MAX)
            return false;
        auto job = std::unique_ptr<AheadJob>(new (std::nothrow) AheadJob);
        if (!job) return false;
        try {
            job->input.resize(e.packed_size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const bool read = dos::seek_file(reader.handle, static_cast<int32_t>(data_start), dos::SEEK_FROM_START).ok() &&
                          read_at(reader.handle, job->input.data(), e.packed_size);
        if (!dos::seek_file(reader.handle, static_cast<int32_t>(reader.position), dos::SEEK_FROM_START).ok())
            fatal(ERR_SEEK);
        if (!read) return false;
        hand_out(ahead, std::move(job), e, data_start, true);
    }
    walk_ahead(ahead);
    if (ahead.jobs.empty() || ahead.jobs.front()->data_start != data_start) return false;
    // The job stays in the list until the run is done with it: should the run end
    // on the way (a full disk, a Ctrl-Break), its end stops the worker first.
    AheadJob* job = ahead.jobs.front().get();
    const uint32_t stored = e.size < e.packed_size ? e.size : e.packed_size;
    if (job->type != e.type || (e.type == TYPE_STORED ? job->packed_size != stored : job->packed_size != e.packed_size)) {
        cancel_job(ahead, *job);
        ahead.held -= job->cost;
        ahead.jobs.pop_front();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(ahead.out_mutex);
        ahead.head = job;
        ahead.out_changed.notify_all();
    }
    // The pieces as the worker gives them: the output leaves beside the expansion.
    bool delivered = false;
    for (;;) {
        std::deque<std::vector<uint8_t>> pieces;
        {
            std::unique_lock<std::mutex> lock(ahead.out_mutex);
            ahead.out_changed.wait(lock, [&] { return !job->pieces.empty() || job->finished; });
            if (job->pieces.empty()) break;
            pieces.swap(job->pieces);
            ahead.out_held -= job->held;
            job->held = 0;
            ahead.out_changed.notify_all();
        }
        delivered = true;
        if (deliver)
            for (const std::vector<uint8_t>& piece : pieces) deliver(piece.data(), static_cast<uint16_t>(piece.size()));
    }
    if (job->failed) {
        // Out of memory in the worker: before any output the run expands the entry
        // itself; after some, it cannot take it back and ends as out of memory.
        {
            std::lock_guard<std::mutex> lock(ahead.out_mutex);
            ahead.head = nullptr;
        }
        if (delivered) fatal(ERR_MEMORY);
        ahead.held -= job->cost;
        ahead.jobs.pop_front();
        return false;
    }
    if (deliver) {
        const uint8_t* at = job->input.data();
        for (uint16_t n : job->stored_pieces) {
            deliver(at, n);
            at += n;
        }
    }
    {
        std::lock_guard<std::mutex> lock(ahead.out_mutex);
        ahead.head = nullptr;
    }
    crc = job->crc;
    ahead.held -= job->cost;
    ahead.jobs.pop_front();
    walk_ahead(ahead);
    return true;
}

}  // namespace morva
