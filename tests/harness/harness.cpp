// Process-level test harness: sandbox directories and running programs in them.
//
// A run forks, sets up the child's standard streams (pipes, or a pseudo-terminal
// that becomes its controlling terminal), its working directory, environment and
// file size limit, and execs the program. The parent feeds the input, collects the
// output and waits with a timeout. On a pseudo-terminal a key is typed only while
// the program waits for one (the terminal is in raw mode and nothing is queued), so
// the program's flushing of the type-ahead loses nothing (where /proc shows the
// system call a process waits in, typing also waits until the program sits in a
// read of standard input; a cooked read gets the rest of a line at once). When the
// input is used up and the program waits for more, the terminal hangs up (SIGHUP),
// which is how a terminal ends its input.
#include "tests/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// GCC 12 reports false -Wrestrict overlaps inside std::string assignments (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace harness {
namespace {

namespace fs = std::filesystem;
constexpr const char* kAttributeName = "user.DOSATTRIB";

[[noreturn]] void fail(const std::string& what) {
    std::string message = what;
    message.append(": ").append(std::strerror(errno));
    throw std::runtime_error(message);
}

// Test and program agree on local time: both run in UTC.
void use_utc() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there; false at end of file (or a pseudo-terminal's EIO).
bool drain(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;
    }
}

std::vector<std::string> build_environment(const Sandbox& box, const RunOptions& options) {
    std::map<std::string, std::string> env;
    const char* path = std::getenv("PATH");
    env["PATH"] = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    env["HOME"] = box.root().string();
    env["TZ"] = "UTC";
    env["LANG"] = "C";
    env["DOS_DRIVE_C"] = box.root().string();
    // Sanitizer builds keep their settings in the child.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env[name] = value;
    }
    for (const auto& [name, value] : options.env) {
        if (value.empty()) {
            env.erase(name);
        } else {
            env[name] = value;
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : env) {
        std::string entry = name;
        entry.append(1, '=').append(value);
        result.push_back(std::move(entry));
    }
    return result;
}

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
};

PseudoTerminal open_pseudo_terminal() {
    PseudoTerminal pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) fail("posix_openpt");
    const char* name = ::ptsname(pty.master);
    if (name == nullptr) fail("ptsname");
    pty.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0) fail("open pty slave");
    struct termios mode;
    ::tcgetattr(pty.slave, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the program's bytes, unchanged
    ::tcsetattr(pty.slave, TCSANOW, &mode);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(pty.slave, TIOCSWINSZ, &size);
    return pty;
}

// Whether the program is blocked reading its standard input, from the system call
// it sits in; Unknown where /proc does not tell.
enum class ReadState { Waiting, Busy, Unknown };

ReadState read_state(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadState::Unknown;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return ReadState::Unknown;
    if (std::strncmp(text, "running", 7) == 0) return ReadState::Busy;
    long number = -1;
    unsigned long first_argument = 1;
    if (std::sscanf(text, "%ld %lx", &number, &first_argument) != 2) return ReadState::Busy;
    return number == SYS_read && first_argument == 0 ? ReadState::Waiting : ReadState::Busy;
}

// How many read calls the program has completed, from /proc; -1 where it does not
// tell. A key typed into the pseudo-terminal reaches the program's side a moment
// later, so "queue empty and blocked in a read" can still be the moment before the
// last key arrived; only a completed read shows that the key was taken.
long completed_reads(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return -1;
    char line[128];
    long count = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "syscr: %ld", &count) == 1) break;
    std::fclose(f);
    return count;
}

// The program's group, or the program alone while its group is not yet made.
void signal_program(pid_t pid, int signal_number) {
    if (::kill(-pid, signal_number) != 0) ::kill(pid, signal_number);
}

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const fs::path& cwd,
                             const RunOptions& options, int in_fd, int out_fd, int err_fd, bool pty) {
    // The program leads a process group of its own, so that a break or a timeout
    // reaches everything it started, as a terminal's signals would.
    if (pty) {
        ::setsid();
        ::ioctl(in_fd, TIOCSCTTY, 0);
    } else {
        ::setpgid(0, 0);
    }
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT}) {
        ::signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.file_size_limit) {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*options.file_size_limit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

}  // namespace

Sandbox::Sandbox() {
    use_utc();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    pattern.append("/dos-sandbox-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    root_ = pattern;
}

Sandbox::~Sandbox() {
    std::error_code error;
    // Read-only directories would stop the removal.
    for (auto it = fs::recursive_directory_iterator(root_, error); !error && it != fs::end(it); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    fs::remove_all(root_, error);
}

void Sandbox::write_file(const std::string& relative, const std::string& bytes) {
    const fs::path target = path(relative);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot write " + target.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sandbox::read_file(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    if (!in) fail("cannot read " + path(relative).string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Sandbox::exists(const std::string& relative) const {
    std::error_code error;
    return fs::symlink_status(path(relative), error).type() != fs::file_type::not_found && !error;
}

void Sandbox::make_dir(const std::string& relative) { fs::create_directories(path(relative)); }

std::vector<std::string> Sandbox::list_dir(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path(relative))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Sandbox::set_mtime(const std::string& relative, int year, int month, int day, int hour, int minute,
                        int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    if (::utimensat(AT_FDCWD, path(relative).c_str(), times, 0) != 0) fail("utimensat");
}

void Sandbox::set_dos_time(const std::string& relative, uint16_t date, uint16_t time) {
    set_mtime(relative, 1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
              (time & 0x1F) * 2);
}

void Sandbox::get_dos_time(const std::string& relative, uint16_t& date, uint16_t& time) const {
    struct stat st;
    if (::stat(path(relative).c_str(), &st) != 0) fail("stat");
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    if (local.tm_year < 80) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

void Sandbox::set_dos_attributes(const std::string& relative, uint8_t attributes) {
    const fs::path target = path(relative);
    char value[16];
    std::snprintf(value, sizeof value, "0x%x", attributes & 0x26u);
    if (::setxattr(target.c_str(), kAttributeName, value, std::strlen(value), 0) != 0 && errno != ENOTSUP) {
        fail("setxattr " + target.string());
    }
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (attributes & 0x01) {
        fs::permissions(target, write, fs::perm_options::remove);
    } else {
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    }
}

uint8_t Sandbox::dos_attributes(const std::string& relative) const {
    const fs::path target = path(relative);
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) fail("stat " + target.string());
    uint8_t attributes = S_ISDIR(st.st_mode) ? 0x10 : 0;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= 0x01;
    char value[64];
    const ssize_t length = ::getxattr(target.c_str(), kAttributeName, value, sizeof value - 1);
    if (length > 0) {
        value[length] = '\0';
        attributes |= static_cast<uint8_t>(std::strtoul(value, nullptr, 0) & 0x26u);
    } else if (!S_ISDIR(st.st_mode)) {
        attributes |= 0x20;
    }
    return attributes;
}

bool Sandbox::has_xattrs() const {
    const char* probe = "user.harness-probe";
    if (::setxattr(root_.c_str(), probe, "1", 1, 0) != 0) return false;
    ::removexattr(root_.c_str(), probe);
    return true;
}

RunResult Sandbox::run(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options) const {
    ::signal(SIGPIPE, SIG_IGN);  // a program that stops reading its input must not end the test
    const std::vector<std::string> env = build_environment(*this, options);
    const fs::path cwd = options.cwd.empty() ? root_ : root_ / options.cwd;
    RunResult result;

    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    PseudoTerminal pty;
    if (options.use_pty) {
        pty = open_pseudo_terminal();
    } else if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
               ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    // Closed before the program exists, so no write of it can come first.
    if (options.output_closed && !options.use_pty) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    const pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        if (options.use_pty) {
            exec_child(program, args, env, cwd, options, pty.slave, pty.slave, pty.slave, true);
        }
        exec_child(program, args, env, cwd, options, in_pipe[0], out_pipe[1], err_pipe[1], false);
    }

    if (!options.use_pty) ::setpgid(pid, pid);  // also here: no signal may miss the group
    int input_fd, output_fd, error_fd = -1;
    if (options.use_pty) {
        input_fd = output_fd = pty.master;
    } else {
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        ::close(err_pipe[1]);
        input_fd = in_pipe[1];
        output_fd = out_pipe[0];
        error_fd = err_pipe[0];
        set_nonblocking(input_fd);
        if (options.input.empty()) {
            ::close(input_fd);
            input_fd = -1;
        }
    }
    if (output_fd >= 0) set_nonblocking(output_fd);
    if (error_fd >= 0) set_nonblocking(error_fd);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeout_seconds);
    Clock::time_point exited_at{};
    Clock::time_point waiting_since{};
    // Blocked in a read is certain; raw mode alone can be the moment after a key.
    const auto hang_up_after = std::chrono::milliseconds(read_state(pid) == ReadState::Unknown ? 300 : 50);  // pty: raw mode, nothing queued, no input left
    bool waiting = false;
    size_t typed = 0;
    long reads_when_typed = -1;  // completed reads at the last key typed into the terminal
    Clock::time_point typed_at{};
    bool interrupted = false, hung_up = false, exited = false, output_open = output_fd >= 0,
         errors_open = error_fd >= 0;
    int status = 0;

    while (!exited || output_open || errors_open) {
        if (!exited) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                exited = true;
                exited_at = Clock::now();
            }
        }
        if (exited && options.use_pty) {
            drain(output_fd, result.output);
            break;
        }
        if (!exited && Clock::now() > deadline) {
            signal_program(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.timed_out = true;
            exited = true;
            exited_at = Clock::now();
            if (options.use_pty) break;
        }
        // Something the program started may hold the pipes open after it ended.
        if (exited && Clock::now() - exited_at > std::chrono::seconds(1)) {
            if (output_open) drain(output_fd, result.output);
            if (errors_open) drain(error_fd, result.errors);
            break;
        }

        struct pollfd fds[3];
        nfds_t count = 0;
        if (output_open) fds[count++] = {output_fd, POLLIN, 0};
        if (errors_open) fds[count++] = {error_fd, POLLIN, 0};
        if (!options.use_pty && input_fd >= 0) fds[count++] = {input_fd, POLLOUT, 0};
        ::poll(fds, count, 5);

        if (output_open && !drain(output_fd, result.output)) output_open = false;
        if (errors_open && !drain(error_fd, result.errors)) errors_open = false;

        if (!options.use_pty && input_fd >= 0) {
            bool closed_by_reader = false;
            while (typed < options.input.size()) {
                const ssize_t n = ::write(input_fd, options.input.data() + typed, options.input.size() - typed);
                if (n < 0 && errno == EPIPE) closed_by_reader = true;
                if (n <= 0) break;
                typed += static_cast<size_t>(n);
            }
            if (typed == options.input.size() || closed_by_reader) {
                ::close(input_fd);
                input_fd = -1;
            }
        }

        if (options.use_pty && !exited) {
            // The read state first: while the program is blocked in a read its terminal
            // mode cannot change, so the mode read afterwards is the mode of that read.
            // (The other order can see cooked mode just before the program switches to
            // raw and reads, and then type a whole line into a one-key read.)
            const ReadState reading = read_state(pid);
            struct termios mode;
            int queued = 0;
            const bool raw = ::tcgetattr(pty.master, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
            ::ioctl(pty.slave, FIONREAD, &queued);
            // Without /proc the raw mode alone tells that a key is wanted.
            bool wants_input =
                queued == 0 && (reading == ReadState::Unknown ? raw : reading == ReadState::Waiting);
            if (wants_input && typed > 0) {
                // The last key must have been taken before the next one is typed, or the
                // program's type-ahead flush could swallow the next one.
                const long reads = completed_reads(pid);
                const bool taken = reads >= 0 && reads_when_typed >= 0
                                       ? reads > reads_when_typed
                                       : Clock::now() - typed_at > std::chrono::milliseconds(100);
                if (!taken) wants_input = false;
            }
            if (wants_input) {
                if (typed < options.input.size()) {
                    // Raw mode takes one key; a cooked read takes the rest of a line.
                    size_t count = 1;
                    if (!raw) {
                        const size_t end = options.input.find_first_of("\r\n", typed);
                        count = (end == std::string::npos ? options.input.size() : end + 1) - typed;
                    }
                    reads_when_typed = completed_reads(pid);
                    typed_at = Clock::now();
                    const ssize_t n = ::write(pty.master, options.input.data() + typed, count);
                    if (n > 0) typed += static_cast<size_t>(n);
                    waiting = false;
                } else if (!waiting) {
                    waiting = true;
                    waiting_since = Clock::now();
                } else if (!hung_up && Clock::now() - waiting_since > hang_up_after) {
                    signal_program(pid, SIGHUP);
                    hung_up = true;
                }
            } else {
                waiting = false;
            }
        }

        if (options.interrupt_after && !interrupted && !exited &&
            result.output.find(*options.interrupt_after) != std::string::npos) {
            signal_program(pid, SIGINT);
            interrupted = true;
        }
    }

    if (input_fd >= 0 && !options.use_pty) ::close(input_fd);
    if (options.use_pty) {
        ::close(pty.master);
        ::close(pty.slave);
    } else {
        if (output_fd >= 0) ::close(output_fd);
        ::close(error_fd);
    }
    result.exit_code = !result.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!result.timed_out && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

bool tool_available(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        if (directory.empty()) continue;
        std::string candidate = directory;
        candidate.append(1, '/').append(name);
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool in_ci() {
    // CI services set CI to "true", "1", "yes" or their own name: any value counts.
    const char* value = std::getenv("CI");
    return value != nullptr && value[0] != '\0';
}

}  // namespace harness
