/*
 * Runs programs on the virtual PC for tests, in two ways. run_main forks: the child sets up the
 * machine, runs the program and sends the outcome through a pipe as raw bytes, which the parent
 * reads to the end and decodes, so a crash costs only the child. A Session sets up the machine of
 * the calling process for the test to drive directly. The stream carries no field tags, so writing
 * and reading must follow the same order.
 */
#include "testing.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "startup.h"

namespace vpc::testing {

namespace {

// Keeps every changed frame of the run.
class Recorder : public FrameSink {
public:
    // The vector belongs to the caller and must outlive the run that fills it.
    explicit Recorder(std::vector<Frame>* frames) : frames_(frames) {}
    void on_refresh(uint64_t refresh, const Screen& screen, bool changed) override {
        if (changed) {
            frames_->push_back({refresh, screen});
        }
    }

private:
    std::vector<Frame>* frames_;
};

// A plain byte stream between the child and the parent.
class Writer {
public:
    // Numbers travel as eight bytes in the host's own order, which suits both ends because the
    // child is a fork of the parent.
    void u64(uint64_t v) { bytes(&v, sizeof v); }
    void i64(int64_t v) { bytes(&v, sizeof v); }
    void bytes(const void* p, size_t n) { data.append(static_cast<const char*>(p), n); }
    void str(const std::string& s) {
        u64(s.size());
        data += s;
    }
    // Sends the count, then the elements' memory as it is. T must be trivially copyable: a pointer
    // inside it would mean nothing in the parent.
    template <class T>
    void vec(const std::vector<T>& v) {
        u64(v.size());
        bytes(v.data(), v.size() * sizeof(T));
    }
    void screen(const Screen& s) {
        u64(static_cast<uint64_t>(s.kind));
        u64(s.width);
        u64(s.height);
        vec(s.pixels);
        // The palette's size is fixed, so no length goes before it.
        bytes(s.palette.data(), s.palette.size());
        vec(s.text);
        const TextCursor& c = s.cursor;
        for (uint64_t v : {uint64_t{c.shown}, uint64_t{c.x}, uint64_t{c.y}, uint64_t{c.lines}, uint64_t{c.colour}}) {
            u64(v);
        }
    }
    std::string data;
};

class Reader {
public:
    explicit Reader(const std::string& d) : data_(d) {}
    void bytes(void* p, size_t n) {
        if (n == 0) return;  // an empty vector's data() may be null
        if (at_ + n > data_.size()) throw std::runtime_error("short result from the child");
        std::memcpy(p, data_.data() + at_, n);
        at_ += n;
    }
    uint64_t u64() {
        uint64_t v;
        bytes(&v, sizeof v);
        return v;
    }
    int64_t i64() {
        int64_t v;
        bytes(&v, sizeof v);
        return v;
    }
    std::string str() {
        std::string s(u64(), '\0');
        bytes(s.data(), s.size());
        return s;
    }
    template <class T>
    std::vector<T> vec() {
        std::vector<T> v(u64());
        bytes(v.data(), v.size() * sizeof(T));
        return v;
    }
    Screen screen() {
        Screen s;
        s.kind = static_cast<ScreenKind>(u64());
        s.width = static_cast<uint16_t>(u64());
        s.height = static_cast<uint16_t>(u64());
        s.pixels = vec<uint8_t>();
        bytes(s.palette.data(), s.palette.size());
        s.text = vec<uint8_t>();
        s.cursor.shown = u64() != 0;
        s.cursor.x = static_cast<uint16_t>(u64());
        s.cursor.y = static_cast<uint16_t>(u64());
        s.cursor.lines = static_cast<uint16_t>(u64());
        s.cursor.colour = static_cast<uint8_t>(u64());
        return s;
    }

private:
    // A reference: the string must outlive the reader.
    const std::string& data_;
    size_t at_ = 0;
};

// A write may take only part of the data, so the rest is offered again. An error ends the writing
// quietly, and the parent then finds the stream short or empty.
void write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Headless, and the mirror kept in memory only.
const RunOptions test_run = {"test", false, false};

std::string run_child(ProgramMain entry, const Options& options) {
    Writer w;
    Result r;
    std::vector<Frame> frames;
    const RunSetUp setup = set_up_run(options.args, test_run);
    if (setup.outcome == RunSetUp::Outcome::refused) {
        r.exit_code = 2;
        r.error = setup.message;
    } else if (setup.outcome == RunSetUp::Outcome::help) {
        r.exit_code = 0;
    } else {
        Machine& m = machine();
        m.probes().trace_ports = options.trace_ports;
        if (options.record_frames) {
            m.add_sink(std::make_unique<Recorder>(&frames));
        }
        r.exit_code = execute(entry, &r.error);
        r.console = m.console.bytes();
        r.mirror = m.console.mirror();
        r.speaker = m.probes().speaker;
        r.port_writes = m.probes().port_writes;
        r.final_screen = m.current_screen();
        r.keys_waiting = m.keyboard.count();
        r.end_ns = m.now_ns();
        r.video_block_writes = m.probes().video_block_writes;
    }
    // A refused run or --help sends these fields too, the unset ones with their defaults, because
    // the parent decodes the same sequence whatever the outcome.
    w.i64(r.exit_code);
    w.str(r.error);
    w.str(r.console);
    w.str(r.mirror);
    w.u64(frames.size());
    for (const auto& f : frames) {
        w.u64(f.refresh);
        w.screen(f.screen);
    }
    w.vec(r.speaker);
    w.vec(r.port_writes);
    w.screen(r.final_screen);
    w.i64(r.keys_waiting);
    w.i64(r.end_ns);
    w.u64(r.video_block_writes);
    return w.data;
}

}  // namespace

Result run_main(ProgramMain entry, const Options& options) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Output still buffered would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::close(fds[0]);
        write_all(fds[1], run_child(entry, options));
        ::close(fds[1]);
        // _exit skips the exit handlers and static destructors inherited from the test process.
        _exit(0);
    }
    ::close(fds[1]);
    std::string data;
    char buf[65536];
    // Read before waiting: a child that has filled the pipe blocks until it is read, and waitpid
    // would not return. The stream ends when the last write end closes, which is why the parent
    // has closed its own.
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // The program's exit code travels in the stream, so the child exits with 0 even when the
    // program fails. Death by a signal is given as the negative signal number, SIGSEGV (11) as
    // -11, and other failures as -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || data.empty()) {
        r.error = "the child process crashed";
        r.exit_code = WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
        return r;
    }
    Reader rd(data);
    r.exit_code = static_cast<int>(rd.i64());
    r.error = rd.str();
    r.console = rd.str();
    r.mirror = rd.str();
    const uint64_t count = rd.u64();
    for (uint64_t i = 0; i < count; ++i) {
        Frame f;
        f.refresh = rd.u64();
        f.screen = rd.screen();
        r.frames.push_back(std::move(f));
    }
    r.speaker = rd.vec<SpeakerEvent>();
    r.port_writes = rd.vec<PortWrite>();
    r.final_screen = rd.screen();
    r.keys_waiting = static_cast<int>(rd.i64());
    r.end_ns = rd.i64();
    r.video_block_writes = rd.u64();
    return r;
}

Session::Session(const std::vector<std::string>& args) {
    const RunSetUp setup = set_up_run(args, test_run);
    // --help throws as well, since it returns before any machine is set up.
    if (setup.outcome != RunSetUp::Outcome::run) {
        throw std::invalid_argument(setup.outcome == RunSetUp::Outcome::help ? "--help" : setup.message);
    }
}

Session::~Session() = default;

// The vpc:: is needed: a plain machine() would find this method and call it without end.
Machine& Session::machine() { return vpc::machine(); }

std::string Session::console() const { return vpc::machine().console.bytes(); }

std::string Session::mirror() const {
    vpc::machine().console.flush_mirror();
    return vpc::machine().console.mirror();
}

}  // namespace vpc::testing
