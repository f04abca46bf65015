// The workers of an add and the records they leave for the program's thread.
#include "brenk/add_ahead.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "brenk/add_file.h"
#include "brenk/buffers.h"
#include "brenk/coders/coders.h"
#include "brenk/run_state.h"
#include "common/threads.h"

namespace brenk {
namespace {

// Compresses files on pool threads into in-memory records and later plays each record into the
// program's Host. look_ahead reads files and queues a Job for each; a pool thread runs
// compress_job, where a RecordingHost feeds compress_file from the bytes in memory and logs its
// output calls. add_from_ahead finds the job by path, checks the file again, waits for the worker
// and replays the log. The job queue and its counters are touched by the program's thread alone
// and need no lock; idle work areas are shared under areas_mutex, and a finished record passes
// between threads through the job's done flag.
constexpr std::uint32_t NEAR_END_READ = 4096;
constexpr std::uint32_t READ_PIECE = 65536;

// One call of the Host as compress_file made it.
struct HostCall {
    enum Kind : std::uint8_t { text, line, ratio, header, out, spill } kind;
    std::uint32_t a;  // text, line, out, spill: offset in bytes; ratio: length
    std::uint32_t b;  // the count; ratio: size
};

struct Job {
    std::string path;
    // Not altered once the job is submitted: the worker compresses from it while the program's
    // thread may be comparing it with the second reading.
    std::vector<std::uint8_t> data;  // the file as it was read ahead
    FileOptions options;
    std::uint32_t guess = 0;  // the switch ratio it is compressed with

    // What compress_file did.
    std::vector<HostCall> calls;
    std::string bytes;  // texts and data of the calls
    EntryResult header;
    EntryResult result;
    CoderWorkAreas::RatioUse use;
    std::uint32_t ratio_after = 0;
    bool patched = false;  // cannot happen for bytes that stay; never replayed
    // Set last by the worker. Until then the calls, bytes, result and ratio fields belong to the
    // worker.
    common::DoneFlag done;
};

// The Host of a worker: the input buffer of the program, over the file's bytes
// in memory, with the same refills (and so the same near-end signal); every
// output goes into the job's record.
class RecordingHost final : public Host {
public:
    RecordingHost(Job& job, std::uint32_t input_size) : job_(job), input_size_(input_size) {}

    std::size_t read_block(std::uint8_t* dst, std::size_t max) override {
        if (in_pos_ == in_fill_) {
            // With an input_size of 65536, a 66000-byte file gives fills of 65536 and 464 bytes,
            // and the second sets near_end_. Nothing clears that flag again, rewinding included. A
            // fill of 0 bytes returns before in_fill_ changes, so rewind_input can still reuse the
            // last fill after the end was met.
            const std::uint32_t got = take(input_size_);
            if (got < NEAR_END_READ) near_end_ = true;
            if (got == 0) return 0;
            // take has already moved file_pos_ past the fill, so its start lies got bytes back.
            in_start_ = file_pos_ - got;
            in_fill_ = got;
            in_pos_ = 0;
        }
        const std::uint32_t left = in_fill_ - in_pos_;
        const std::uint32_t n = max < left ? static_cast<std::uint32_t>(max) : left;
        std::memcpy(dst, job_.data.data() + in_start_ + in_pos_, n);
        in_pos_ += n;
        return n;
    }
    bool near_end() const override { return near_end_; }
    void rewind_input(std::uint32_t file_length) override {
        // True when the one fill held the whole file: its bytes are still addressed by in_start_,
        // so only the read position goes back. Otherwise the next read_block has to fill from the
        // start.
        if (input_size_ >= file_length && in_fill_ == file_length) {
            in_pos_ = 0;
            return;
        }
        seek_input_start();
    }
    void seek_input_start() override {
        file_pos_ = 0;
        in_fill_ = 0;
        in_pos_ = 0;
    }
    std::size_t read_input_direct(std::uint8_t* dst, std::size_t max) override {
        // Reads on from file_pos_, past the buffer: bytes of the current fill not yet handed out
        // by read_block are not returned here.
        const std::uint32_t start = file_pos_;
        const std::uint32_t n = take(max);
        std::memcpy(dst, job_.data.data() + start, n);
        return n;
    }

    void out_write(const std::uint8_t* bytes, std::size_t count) override {
        record(HostCall::out, bytes, count);
        // Positions count from 0 at the start of this job, since the entry's real place in the
        // archive is not known to the worker.
        position_ += static_cast<std::uint32_t>(count);
    }
    std::uint32_t out_position() override { return position_; }
    // The log has no kind for a patch, so the job is only flagged, and add_from_ahead turns a
    // flagged record down.
    void out_patch_u32(std::uint32_t, std::uint32_t) override { job_.patched = true; }
    void write_header(const EntryResult& fields) override {
        // The fields are kept once per job and the call carries no offsets, so a record has room
        // for one header.
        job_.header = fields;
        job_.calls.push_back({HostCall::header, 0, 0});
        position_ += ARC_HEADER_BYTES;
    }

    void temp_spill(const std::uint8_t* bytes, std::size_t count) override {
        record(HostCall::spill, bytes, count);
        // The bytes are kept twice: in the log for the real temporary file, and here because
        // compress_file reads its spill back while still on the worker. Rewinds and reads of the
        // spill are not logged, so replay only writes it.
        spilled_.insert(spilled_.end(), bytes, bytes + count);
    }
    void temp_rewind() override { spill_pos_ = 0; }
    std::size_t temp_read(std::uint8_t* dst, std::size_t max) override {
        const std::size_t left = spilled_.size() - spill_pos_;
        const std::size_t n = max < left ? max : left;
        if (n > 0) std::memcpy(dst, spilled_.data() + spill_pos_, n);
        spill_pos_ += n;
        return n;
    }

    void put_text(std::string_view text) override { record(HostCall::text, text.data(), text.size()); }
    void put_line(std::string_view text) override { record(HostCall::line, text.data(), text.size()); }
    void put_ratio(std::uint32_t length, std::uint32_t size) override {
        job_.calls.push_back({HostCall::ratio, length, size});
    }

private:
    // ARC's header of an entry: marker, method, name, size, date, time, CRC, length.
    static constexpr std::uint32_t ARC_HEADER_BYTES = 29;

    std::uint32_t take(std::size_t max) {
        const std::size_t left = job_.data.size() - file_pos_;
        const std::uint32_t n = static_cast<std::uint32_t>(max < left ? max : left);
        file_pos_ += n;
        return n;
    }
    void record(HostCall::Kind kind, const void* bytes, std::size_t count) {
        // The offset is taken before the append: a first text of 9 bytes becomes offset 0, count
        // 9, and 100 output bytes after it become offset 9, count 100. Offsets stay valid when the
        // string grows and moves, as pointers would not.
        job_.calls.push_back(
            {kind, static_cast<std::uint32_t>(job_.bytes.size()), static_cast<std::uint32_t>(count)});
        job_.bytes.append(static_cast<const char*>(bytes), count);
    }

    Job& job_;
    const std::uint32_t input_size_;
    std::uint32_t file_pos_ = 0;
    std::uint32_t in_start_ = 0;
    std::uint32_t in_fill_ = 0;
    std::uint32_t in_pos_ = 0;
    bool near_end_ = false;
    std::uint32_t position_ = 0;
    std::vector<std::uint8_t> spilled_;
    std::size_t spill_pos_ = 0;
};

// Can run twice on one job, the second time with the main areas, so the log is emptied first. The
// incoming ratio is whatever areas.switch_ratio holds at the call.
void compress_job(Job& job, CoderWorkAreas& areas, std::uint32_t input_size) {
    job.calls.clear();
    job.bytes.clear();
    job.patched = false;
    RecordingHost host(job, input_size);
    job.result = compress_file(host, job.options, areas);
    job.use = areas.ratio_use;
    job.ratio_after = areas.switch_ratio;
}

void replay(const Job& job, Host& host) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(job.bytes.data());
    for (const HostCall& call : job.calls) {
        switch (call.kind) {
            case HostCall::text: host.put_text(std::string_view(job.bytes).substr(call.a, call.b)); break;
            case HostCall::line: host.put_line(std::string_view(job.bytes).substr(call.a, call.b)); break;
            case HostCall::ratio: host.put_ratio(call.a, call.b); break;
            case HostCall::header: host.write_header(job.header); break;
            case HostCall::out: host.out_write(bytes + call.a, call.b); break;
            case HostCall::spill: host.temp_spill(bytes + call.a, call.b); break;
        }
    }
}

// Reads the whole file into data; false when it cannot be read or is larger
// than limit.
bool read_whole(dos::Handle file, std::vector<std::uint8_t>& data, std::uint32_t limit) {
    for (;;) {
        const std::size_t at = data.size();
        // Tested before each piece, so a file of exactly limit bytes still passes: its next read
        // returns 0 and ends the loop. A short read does not end it; 70000 bytes may take pieces
        // of 65536, 4464 and 0.
        if (at > limit) return false;
        data.resize(at + READ_PIECE);
        const dos::Result<std::uint32_t> got = dos::read_file(file, data.data() + at, READ_PIECE);
        if (!got.ok()) return false;
        data.resize(at + got.value);
        if (got.value == 0) return true;
    }
}

}  // namespace

struct AddAhead {
    explicit AddAhead(unsigned thread_count) : threads(thread_count) {
        if (threads > 1) pool = std::make_unique<common::WorkPool>(threads);
    }

    std::unique_ptr<CoderWorkAreas> take_areas(std::uint32_t temp_size) {
        std::lock_guard<std::mutex> lock(areas_mutex);
        // Areas are made only when none is idle, so their number follows the most jobs ever
        // running at once.
        if (free_areas.empty()) return std::make_unique<CoderWorkAreas>(temp_size);
        std::unique_ptr<CoderWorkAreas> areas = std::move(free_areas.back());
        free_areas.pop_back();
        return areas;
    }
    void give_back(std::unique_ptr<CoderWorkAreas> areas) {
        std::lock_guard<std::mutex> lock(areas_mutex);
        free_areas.push_back(std::move(areas));
    }

    const unsigned threads;
    std::deque<std::shared_ptr<Job>> jobs;  // in list order
    std::uint64_t bytes_ahead = 0;          // file bytes of the jobs
    std::uint64_t next_index = 0;           // the first list position not yet looked at
    std::mutex areas_mutex;
    std::vector<std::unique_ptr<CoderWorkAreas>> free_areas;
    // Last, so its threads are joined before anything they use goes.
    std::unique_ptr<common::WorkPool> pool;
};

// Defined here because AddAhead is an incomplete type in the header.
void AddAheadEnd::operator()(AddAhead* ahead) const { delete ahead; }

void look_ahead(RunState& run, std::uint32_t left) {
    if (!run.ahead) run.ahead = AddAheadPtr(new AddAhead(common::thread_count()));
    AddAhead& ahead = *run.ahead;
    if (ahead.threads <= 1 || left == 0) return;
    FileList& list = run.files;
    // window_pos already stands one past the entry being added, so it must be at least 1 here.
    const std::uint32_t current = list.window_pos - 1;
    const std::uint64_t base = static_cast<std::uint64_t>(list.window_index) * LIST_WINDOW;
    const std::uint32_t end = current + left < LIST_WINDOW ? current + left : LIST_WINDOW;
    std::uint32_t pos = current;
    // Resumes after the entries earlier calls looked at: with base 0, current 5 and next_index 9,
    // the scan starts at 9.
    if (ahead.next_index > base + pos) pos = static_cast<std::uint32_t>(ahead.next_index - base);
    const std::uint32_t input_size = run.buffers.sizes.input;
    const std::uint32_t temp_size = run.buffers.sizes.temporary;
    const std::uint32_t guess = run.coder_areas ? run.coder_areas->switch_ratio : 0;
    for (; pos < end && ahead.jobs.size() < 2 * ahead.threads; ++pos) {
        const FileListEntry& entry = list.window[pos];
        // Moved on before the checks below, so an entry that is skipped, cannot be opened or is
        // too large is not tried again; it is left to its own turn, where a failed open gets its
        // warning.
        ahead.next_index = base + pos + 1;
        if (entry.name[0] == 0 || (pos > 0 && std::strcmp(list.window[pos - 1].name, entry.name) == 0)) continue;
        auto job = std::make_shared<Job>();
        job->path = entry_path(list, entry);
        const dos::Result<dos::Handle> opened =
            dos::open_file(job->path.c_str(), dos::ACCESS_READ | run.options.share_mode);
        if (!opened.ok()) continue;
        const bool read = read_whole(opened.value, job->data, AHEAD_FILE_BYTES);
        dos::close_file(opened.value);
        if (!read) continue;
        // With 100 MB waiting, a 32 MB file would make 132 MB and stops the scan. Its bytes are
        // dropped, and next_index goes back so a later call reads it again.
        if (!ahead.jobs.empty() && ahead.bytes_ahead + job->data.size() > AHEAD_BYTES) {
            // Taken up again when earlier files have gone.
            ahead.next_index = base + pos;
            break;
        }
        job->options.squash_disabled = run.options.squash_disabled;
        job->options.large_file = (entry.flags & LIST_LARGE) != 0;
        job->options.huge_file = (entry.flags & LIST_HUGE) != 0;
        job->options.password = run.options.password;
        job->guess = guess;
        ahead.bytes_ahead += job->data.size();
        ahead.jobs.push_back(job);
        AddAhead* owner = &ahead;
        // The closure shares ownership of the job, so a job dropped from the queue outlives its
        // worker. The bare owner pointer holds because the pool is destroyed before the other
        // members.
        ahead.pool->submit([owner, job, input_size, temp_size] {
            std::unique_ptr<CoderWorkAreas> areas = owner->take_areas(temp_size);
            // Reused areas still carry the ratio of their last job, so the guess is set each time.
            areas->switch_ratio = job->guess;
            compress_job(*job, *areas, input_size);
            owner->give_back(std::move(areas));
            job->done.set();
        });
    }
}

AheadOutcome add_from_ahead(RunState& run, const std::string& path, dos::Handle file, Host& host,
                            CoderWorkAreas& main_areas, EntryResult& result) {
    if (!run.ahead) return AheadOutcome::none;
    AddAhead& ahead = *run.ahead;
    std::size_t at = 0;
    while (at < ahead.jobs.size() && ahead.jobs[at]->path != path) ++at;
    if (at == ahead.jobs.size()) return AheadOutcome::none;
    // Jobs before it are of names the loop passed by (kept entries, repeats).
    for (std::size_t i = 0; i <= at; ++i) {
        // The matching job is discounted too but left at the front: with at 2, three sizes are
        // subtracted and two jobs popped.
        ahead.bytes_ahead -= ahead.jobs.front()->data.size();
        if (i < at) ahead.jobs.pop_front();
    }
    const std::shared_ptr<Job> job = ahead.jobs.front();
    ahead.jobs.pop_front();

    // The second reading: the entry is made from the first only when both agree.
    reach_run_point(RunPoint::SECOND_READING);
    std::vector<std::uint8_t> now;
    const bool read = read_whole(file, now, AHEAD_FILE_BYTES);
    const bool same = read && now == job->data;
    if (!same) {
        if (!dos::seek_file(file, 0, dos::SEEK_FROM_START).ok()) return AheadOutcome::none;
        // The comparison read the file to its end, so both the file and the input buffer must
        // start afresh for compress_file.
        input_begin(run.buffers, file, path.c_str());
        return read ? AheadOutcome::changed : AheadOutcome::none;
    }
    // Waited for only once the bytes agree; a changed file is not held up by its worker.
    job->done.wait();
    if (job->patched) {
        // Unreachable for bytes that stayed the same; the serial path decides.
        if (!dos::seek_file(file, 0, dos::SEEK_FROM_START).ok()) return AheadOutcome::none;
        input_begin(run.buffers, file, path.c_str());
        return AheadOutcome::none;
    }
    if (!job->use.holds_for(main_areas.switch_ratio)) {
        // Guessed wrong: again with the real value, which the coders carry on.
        compress_job(*job, main_areas, run.buffers.sizes.input);
    } else if (job->use.set) {
        // Copied only when this file set the ratio. Otherwise ratio_after is merely the guess
        // passed through, and would overwrite the real value.
        main_areas.switch_ratio = job->ratio_after;
    }
    replay(*job, host);
    result = job->result;
    return AheadOutcome::replayed;
}

}  // namespace brenk
