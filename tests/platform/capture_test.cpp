// PNG capture: an 8-bit palette PNG of the palette indices with the DAC as
// palette, each 6-bit component v as (v << 2) | (v >> 4).
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "capture.h"
#include "dos.h"
#include "gif_reader.h"
#include "nusk.h"
#include "testing.h"

namespace {

// What read_png got out of a file. The zeros and empty vectors stay when the file cannot be
// opened, so the comparisons in the tests fail on them instead of reading stale data.
struct Png {
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    // Row after row without padding: the pixel at x, y is at y * width + x.
    std::vector<uint8_t> pixels;
};

// Reads with libpng's row interface and asks for no conversion, so an 8-bit palette image yields
// its stored indices, one byte per pixel, and not colours. The function returns a value, which
// rules out the ASSERT macros; a failure is recorded with EXPECT_NE or ADD_FAILURE, followed by an
// explicit return.
Png read_png(const std::string& path) {
    Png out;
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a decoding error by jumping back to this point with a nonzero value. The jump
    // skips the end of the function, so this branch has to free the libpng structures and close
    // the file itself.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "cannot decode " << path;
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return out;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp pal = nullptr;
    int n = 0;
    // pal points into memory that libpng owns, so the entries are copied before the read structure
    // is destroyed. Without a palette in the file pal stays null and n stays 0, which gives an
    // empty palette.
    png_get_PLTE(png, info, &pal, &n);
    out.palette.assign(pal, pal + n);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) png_read_row(png, &out.pixels[y * out.width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// The scratch folders of this test process, removed when it ends.
struct ScratchFolders {
    // May hold the same folder several times, as temp_dir adds its folder on each call; removing
    // one that is already gone is no error.
    std::vector<std::filesystem::path> made;
    ~ScratchFolders() {
        std::error_code ec;
        // The form with an error code does not throw on a failed removal. An exception leaving a
        // destructor would end the process.
        for (const auto& dir : made) std::filesystem::remove_all(dir, ec);
    }
};

// Gives an empty folder whose name carries the process number, so test processes running side by
// side do not share one. Calling it again with the same name empties the folder first, which the
// tests that ask for one name in a loop rely on; content still needed from the earlier call would
// be lost.
std::string temp_dir(const char* name) {
    // Built on the first call and destroyed at normal process exit, so the folders outlive the
    // test that asked for them. reference() keeps its results in memory and does not depend on
    // that.
    static ScratchFolders scratch;
    const auto dir = std::filesystem::temp_directory_path() / (std::string("vpc-") + name + "-" +
                                                               std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    scratch.made.push_back(dir);
    return dir.string();
}

// Every entry under dir: a file with its content, a folder, a link with its target.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // Keyed by path, so the order in which the file system lists the entries does not matter and
    // two snapshots can be compared with ==.
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        // Cuts off dir and the slash after it: with dir "/tmp/a", "/tmp/a/new/deeper" becomes
        // "new/deeper". dir must therefore come without a slash at its end, as temp_dir returns
        // it.
        const std::string name = e.path().string().substr(dir.size() + 1);
        // Looks at the link itself. Following it would fail on the link that points to itself in
        // the refused outputs test.
        const auto status = e.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            out[name] = "link to " + std::filesystem::read_symlink(e.path()).string();
        } else if (std::filesystem::is_directory(status)) {
            out[name] = "folder";
        } else {
            std::ifstream f(e.path(), std::ios::binary);
            out[name] = "file " + std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    return out;
}

// The names in dir, hidden ones too, sorted.
std::vector<std::string> sorted_names(const std::string& dir) {
    // Directory iteration has no defined order. Frame names are refresh numbers padded with zeros,
    // so sorting them as text also puts them in refresh order while they have the same length.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Capture, SixBitToEightBitOverAllValues) {
    for (int v = 0; v < 64; ++v) {
        EXPECT_EQ(vpc::dac_to_8bit(static_cast<uint8_t>(v)), (v << 2) | (v >> 4));
    }
    // The two ends of the formula by hand: 63 gives 252 | 3 = 255, so full intensity stays full,
    // and 42 gives 168 | 2 = 170.
    EXPECT_EQ(vpc::dac_to_8bit(63), 255);
    EXPECT_EQ(vpc::dac_to_8bit(42), 170);
}

TEST(Capture, Mode13hPngHoldsIndicesAndTheDac) {
    vpc::Screen screen;
    screen.kind = vpc::ScreenKind::graphics13;
    screen.width = 320;
    screen.height = 200;
    screen.pixels.resize(64000);
    // 251 does not divide the width of 320, so neighbouring rows differ: row 0 starts with 0 and
    // row 1 with 320 - 251 = 69. A row written at the wrong place or skipped shows up.
    for (int i = 0; i < 64000; ++i) screen.pixels[i] = static_cast<uint8_t>(i % 251);
    // Stays within the 6 bits of a DAC component. The three components of an entry differ, for
    // example 0, 1, 2 for entry 0, so red and blue exchanged would be noticed.
    for (int i = 0; i < 768; ++i) screen.palette[i] = static_cast<uint8_t>(i % 64);
    const std::string path = temp_dir("png") + "/f.png";
    std::string why;
    ASSERT_TRUE(vpc::write_png(path, screen, &why)) << why;
    const Png png = read_png(path);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    // Must stop the test on a mismatch, since the loop after it indexes 256 entries.
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, vpc::dac_to_8bit(screen.palette[i * 3]));
        EXPECT_EQ(png.palette[i].blue, vpc::dac_to_8bit(screen.palette[i * 3 + 2]));
    }
    EXPECT_EQ(png.pixels, screen.pixels);
}

TEST(Capture, UnwritablePlacesAreReported) {
    std::string why;
    vpc::Screen screen;
    screen.pixels.resize(640 * 400);
    EXPECT_FALSE(vpc::write_png("/nonexistent-dir/x.png", screen, &why));
    EXPECT_NE(why.find("/nonexistent-dir/x.png"), std::string::npos);
    // Folders cannot be created under /proc, not even by root, so this fails whoever runs the
    // tests.
    EXPECT_EQ(vpc::FramesWriter::open("/proc/no-such/frames", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST(Capture, FramesFolderGetsOneFilePerChangedRefreshInBothTextModes) {
    const std::string dir = temp_dir("frames");
    const auto result = vpc::testing::run(
        [] {
            dos::printf("text 25\n");
            // Lets emulated time pass with the text on the screen before the mode changes; the
            // second delay does the same for the 50-line text. The test expects one frame from
            // each.
            dos::delay(50);
            nusk::hires();
            dos::printf("text 50\n");
            dos::delay(50);
            return 0;
        },
        {{"--frames", dir}});
    ASSERT_EQ(result.exit_code, 0) << result.error;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), result.frames.size());
    ASSERT_EQ(names.size(), 2u);
    char expected[16];
    // The file is named after the refresh at which the picture changed, not after its position in
    // the folder: refresh 42 would be 000042.png.
    std::snprintf(expected, sizeof expected, "%06llu.png",
                  static_cast<unsigned long long>(result.frames[1].refresh));
    EXPECT_EQ(names[1], expected);
    for (const auto& name : names) {
        const Png png = read_png(dir + "/" + name);
        // Both modes fill the same picture: 400 lines are 16 for each of 25 rows or 8 for each of
        // 50.
        EXPECT_EQ(png.width, 640u);
        EXPECT_EQ(png.height, 400u);
    }
    EXPECT_EQ(result.frames[0].screen.kind, vpc::ScreenKind::text80x25);
    EXPECT_EQ(result.frames[1].screen.kind, vpc::ScreenKind::text80x50);
}

TEST(Capture, OpeningAFramesFolderTouchesNoFileInIt) {
    const std::string dir = temp_dir("probe");
    // Names that a write probe, a frame and a frame's temporary file could take. Each file holds
    // its own name, so one that is emptied, replaced or renamed changes the snapshot.
    for (const char* name : {".write-test", "000000.png", ".000000.png"}) {
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(name, f);
        std::fclose(f);
    }
    const auto before = snapshot(dir);
    std::string why;
    ASSERT_NE(vpc::FramesWriter::open(dir, &why), nullptr) << why;
    EXPECT_EQ(snapshot(dir), before);
}

TEST(Capture, FoldersMadeForARunThatDoesNotStartAreRemoved) {
    const std::string dir = temp_dir("made");
    std::string why;
    // Two levels are missing and the path ends in a slash. Both levels have to be remembered as
    // made here, while dir existed before and must stay.
    auto frames = vpc::FramesWriter::open(dir + "/new/deeper/", &why);
    ASSERT_NE(frames, nullptr) << why;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/new/deeper"));
    frames->remove_made_folders();
    // Also shows that dir itself is still there, as iterating over a missing folder would throw.
    EXPECT_TRUE(snapshot(dir).empty());
}

TEST(Capture, APngReplacesTheOldFileWholeAndLeavesNoTemporaryFile) {
    const std::string dir = temp_dir("replace");
    const std::string path = dir + "/f.png";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("an older file, longer than nothing", f);
        std::fclose(f);
    }
    vpc::Screen screen;
    screen.kind = vpc::ScreenKind::graphics13;
    screen.width = 320;
    screen.height = 200;
    screen.pixels.assign(64000, 3);
    std::string why;
    ASSERT_TRUE(vpc::write_png(path, screen, &why)) << why;
    EXPECT_EQ(read_png(path).pixels, screen.pixels);
    // Counts hidden entries too, so a temporary file left beside f.png would make it 2.
    EXPECT_EQ(snapshot(dir).size(), 1u);
}

// ---- captures under faults: the check program run as a user would --------

namespace {

// DEMO_BIN names the folder of the built programs. Without it the path is relative to the working
// directory, so the tests then have to be started where build/bin can be found.
std::string program_path(const char* name) {
    const char* bin = std::getenv("DEMO_BIN");
    return std::string(bin ? bin : "build/bin") + "/" + name;
}

// A file that cannot be opened gives an empty vector and no failure here; callers notice through
// their size checks or comparisons.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct ChildRun {
    // Stays -1 when the pipes could not be made or a signal killed the program. A real exit status
    // is 0 to 255, so the two cannot be confused.
    int exit_code = -1;
    int killed_by = 0;  // the signal that killed the process, if one did
    std::string out, err;
};

// The defaults leave the program's surroundings alone. The limit, the display setting and the
// closed descriptors are applied in the child between fork and exec, so the test process keeps its
// own; meanwhile runs in the parent.
struct ChildSetUp {
    // Counts for each file separately, not for their sum, and does not touch pipes, so messages
    // still arrive at a limit of 0.
    rlim_t file_size_limit = RLIM_INFINITY;  // bytes, as a full disk
    std::vector<int> closed;                 // standard descriptors closed at start
    bool nobody_reads_stdout = false;        // standard output a pipe without reader
    bool without_display = false;            // no window can open: the run says so and goes headless
    std::function<void(pid_t)> meanwhile;    // the test's part while the program runs
};

// Runs the check program with args in a child process set up as asked.
ChildRun run_check(const std::vector<std::string>& args, const ChildSetUp& set_up = {}) {
    // Owns the text that argv points into, so it must not change once argv is filled. The null
    // pointer at the end of argv is how execv finds its length.
    std::vector<std::string> words = {program_path("vpccheck")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    ChildRun r;
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    // Closed before the fork, so that neither process holds a read end and the program's first
    // write to standard output already fails. The -1 makes the child's closing loop and poll pass
    // over it.
    if (set_up.nobody_reads_stdout) {
        ::close(out[0]);
        out[0] = -1;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (const int fd : {out[0], out[1], err[0], err[1]}) {
            // The spare copies go, the standard descriptors just set up stay. A read end left open
            // here would make the program a reader of its own pipe.
            if (fd > 2) ::close(fd);
        }
        // The program starts as from a shell: default signal dispositions.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(s, SIG_DFL);
        // The mask of blocked signals survives exec, like ignored signals do. A test runner
        // started with SIGTERM blocked would otherwise keep the signal test's kill from arriving.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (set_up.file_size_limit != RLIM_INFINITY) {
            const rlimit limit = {set_up.file_size_limit, set_up.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Writing past the limit raises SIGXFSZ, which kills by default. An ignored signal
            // stays ignored through exec, so the write fails with EFBIG instead, the error the
            // tests look for. This has to come after the loop that restores the defaults.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        if (set_up.without_display) setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        // Comes last, after the pipes were put on 1 and 2, so the program starts with these
        // numbers free. The next file it opens gets the lowest free one.
        for (const int fd : set_up.closed) ::close(fd);
        execv(argv[0], argv.data());
        // Reached when execv failed; 127 is the shell's code for a command not found. _exit skips
        // static destructors: a plain exit would run the child's copy of ScratchFolders and delete
        // the folders the parent is still using.
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Runs before anything is read from the pipes. What the program writes until this returns has
    // to fit into them, or the program blocks.
    if (set_up.meanwhile) set_up.meanwhile(pid);
    // Both pipes are watched together. Reading one to its end first could hang, with the program
    // blocked on the other, full one.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&r.out, &r.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // Compares with 0 and not with POLLIN, because a pipe whose writers are gone may
            // report only POLLHUP; the read then returns 0 and the pipe is closed.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, and the loop ends when both are negative.
                fds[i].fd = -1;
            }
        }
    }
    int status = 0;
    // Waits after the pipes have ended. The other way round, a program blocked on a full pipe
    // would never exit.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.killed_by = WTERMSIG(status);
    return r;
}

// What the check program leaves without any fault: its recording and its
// frames, by name.
struct Reference {
    std::vector<uint8_t> gif;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> frames;  // in refresh order
};

// The program runs once, on the first call, and the tests in this process share the result. They
// compare it byte for byte with later runs, so the check program's output must depend on its input
// alone and not on the clock.
const Reference& reference() {
    static const Reference ref = [] {
        Reference r;
        const std::string dir = temp_dir("reference");
        const auto run = run_check({"--headless", "--keys", "1", "--record", dir + "/r.gif", "--frames", dir + "/f"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        r.gif = file_bytes(dir + "/r.gif");
        for (const auto& name : sorted_names(dir + "/f")) r.frames.push_back({name, file_bytes(dir + "/f/" + name)});
        return r;
    }();
    return ref;
}

// True for "a\n"; false for an empty text, for "a" without its newline and for "a\nb\n".
bool one_line(const std::string& text) {
    return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

}  // namespace

TEST(CaptureFaults, RefusedOutputsGiveOneLineAndLeaveTheFileSystemAsItWas) {
    const std::string s = temp_dir("refused");
    // Longer than the 255 bytes that the usual Linux file systems allow for one name.
    const std::string long_name(300, 'n');
    {
        // The stream is a temporary that closes at the end of its statement, so the content is
        // written before the snapshot is taken.
        std::ofstream(s + "/file") << "a file";
        std::ofstream(s + "/keep.gif") << "an older recording";
    }
    std::filesystem::create_directory(s + "/folder.gif");
    // The target is relative to the link's own folder, so the link leads to itself and resolving
    // it ends in ELOOP.
    std::filesystem::create_directory_symlink("loop", s + "/loop");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        rlim_t file_size_limit = RLIM_INFINITY;
    };
    // The cases share one folder and run in this order. That works because each has to leave the
    // folder as it found it: s/new is made by two of them. A limit of 0 lets no file take a single
    // byte.
    const std::vector<Case> cases = {
        {"a folder name too long", {"--frames", s + "/" + long_name}, std::strerror(ENAMETOOLONG)},
        {"a file name too long", {"--record", s + "/" + long_name + ".gif"}, std::strerror(ENAMETOOLONG)},
        {"a folder through a symlink loop", {"--frames", s + "/loop/f"}, std::strerror(ELOOP)},
        {"a file through a symlink loop", {"--record", s + "/loop/x.gif"}, std::strerror(ELOOP)},
        {"a file where the folder belongs", {"--frames", s + "/file"}, "is not a folder"},
        {"a file where a parent folder belongs", {"--frames", s + "/file/f"}, std::strerror(ENOTDIR)},
        {"a file in the recording's path", {"--record", s + "/file/x.gif"}, std::strerror(ENOTDIR)},
        {"a folder where the file belongs", {"--record", s + "/folder.gif"}, std::strerror(EISDIR)},
        {"frames folders made, then the recording refused",
         {"--frames", s + "/new/deeper", "--record", s + "/nowhere/x.gif"}, std::strerror(ENOENT)},
        {"a full disk: an existing recording", {"--record", s + "/keep.gif"}, std::strerror(EFBIG), 0},
        {"a full disk: a new recording beside new frames",
         {"--frames", s + "/new", "--record", s + "/new.gif"}, std::strerror(EFBIG), 0},
    };
    const auto before = snapshot(s);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--keys", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildSetUp set_up;
        set_up.file_size_limit = c.file_size_limit;
        const auto r = run_check(args, set_up);
        // 2 stands for outputs refused at the start; a recording or frame that fails during the
        // run gives 1, as the next test expects.
        EXPECT_EQ(r.exit_code, 2) << c.what << ": " << r.err;
        EXPECT_TRUE(one_line(r.err)) << c.what << ": " << r.err;
        // Searching backwards from position 0 can match at the very start only, so this checks the
        // beginning of the message: the program's name, then an option.
        EXPECT_EQ(r.err.rfind("vpccheck: --", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(snapshot(s), before) << c.what;
    }
}

TEST(CaptureFaults, AFullDiskEndsTheRunAndLeavesOnlyWholeFiles) {
    const Reference& ref = reference();
    ASSERT_GT(ref.gif.size(), 1000u);
    const auto whole = gif_reader::read(ref.gif);
    ASSERT_EQ(whole.error, "");
    {
        // The recording: cut back to its last whole frame, with its trailer.
        const std::string dir = temp_dir("full-gif");
        ChildSetUp set_up;
        // Half of the whole recording, so the limit is hit in the middle: a reference of 10000
        // bytes would leave room for 5000.
        set_up.file_size_limit = ref.gif.size() / 2;
        const auto r = run_check({"--headless", "--keys", "1", "--record", dir + "/r.gif"}, set_up);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("recording to " + dir + "/r.gif failed: " + std::strerror(EFBIG)), std::string::npos)
            << r.err;
        const auto bytes = file_bytes(dir + "/r.gif");
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_LE(bytes.size(), set_up.file_size_limit);
        // The last byte is left out because it is the trailer, which stands where the reference
        // goes on with its next block. What comes before must be an unchanged beginning of the
        // reference.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - 1, ref.gif.begin()));
        EXPECT_EQ(bytes.back(), 0x3B);
        const auto cut = gif_reader::read(bytes);
        EXPECT_EQ(cut.error, "");
        EXPECT_TRUE(cut.trailer);
        EXPECT_GE(cut.frames.size(), 1u);
        EXPECT_LT(cut.frames.size(), whole.frames.size());
        for (size_t i = 0; i < cut.frames.size(); ++i) {
            EXPECT_EQ(cut.frames[i].canvas, whole.frames[i].canvas) << i;
            // The last frame kept is compared as well, so cutting the file back must not alter its
            // delay.
            EXPECT_EQ(cut.frames[i].delay_cs, whole.frames[i].delay_cs) << i;
        }
        EXPECT_EQ(sorted_names(dir), std::vector<std::string>{"r.gif"});
    }
    {
        // The frames: a limit that a later frame, larger than all before it,
        // exceeds; the files before it stay, each whole, and nothing else.
        size_t stop = 0;
        size_t largest = ref.frames.at(0).second.size();
        size_t limit = 0;
        // Finds the last frame that is larger than all before it and takes the previous maximum as
        // limit. Sizes 500, 400, 700, 600 give stop = 2 and limit = 500: frames 0 and 1 fit, a
        // file of exactly the limit included, and frame 2 does not.
        for (size_t i = 1; i < ref.frames.size(); ++i) {
            if (ref.frames[i].second.size() > largest) {
                stop = i;
                limit = largest;
            }
            largest = std::max(largest, ref.frames[i].second.size());
        }
        // At least two whole files must come before the failing one. It also rules out stop = 0,
        // where no frame exceeds the earlier ones and the limit would be 0.
        ASSERT_GT(stop, 1u);
        const std::string dir = temp_dir("full-frames");
        ChildSetUp set_up;
        set_up.file_size_limit = limit;
        const auto r = run_check({"--headless", "--keys", "1", "--frames", dir}, set_up);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        // The message has to give the frame's final name, whatever name the data was being written
        // under.
        EXPECT_NE(r.err.find(dir + "/" + ref.frames[stop].first + ": " + std::strerror(EFBIG)), std::string::npos)
            << r.err;
        const auto names = sorted_names(dir);
        // Frames 0 to stop - 1 and nothing more: a partial or temporary file would raise the
        // count, as the listing includes hidden names.
        ASSERT_EQ(names.size(), stop);
        for (size_t i = 0; i < stop; ++i) {
            EXPECT_EQ(names[i], ref.frames[i].first);
            EXPECT_EQ(file_bytes(dir + "/" + names[i]), ref.frames[i].second) << names[i];
            const Png png = read_png(dir + "/" + names[i]);
            EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE) << names[i];
        }
    }
}

TEST(CaptureFaults, ClosedStandardDescriptorsNeverBecomeTheRecording) {
    const Reference& ref = reference();
    // With 1 closed, for instance, the first file opened would get number 1, and console text
    // meant for standard output would land in it.
    const std::vector<std::vector<int>> closed = {{0}, {1}, {2}, {0, 1, 2}};
    for (const auto& fds : closed) {
        const std::string dir = temp_dir("closed");
        ChildSetUp set_up;
        set_up.closed = fds;
        // Without a display the run writes its note to standard error and
        // its console to standard output: neither may reach the recording.
        set_up.without_display = true;
        const auto r = run_check({"--keys", "1", "--record", dir + "/r.gif"}, set_up);
        EXPECT_EQ(r.exit_code, 0) << fds.size() << " closed, the first " << fds[0];
        EXPECT_TRUE(file_bytes(dir + "/r.gif") == ref.gif) << fds.size() << " closed, the first " << fds[0];
    }
}

TEST(CaptureFaults, SignalsEndTheRunInOrderWithTheUsualCodes) {
    const Reference& ref = reference();
    const auto whole = gif_reader::read(ref.gif);
    ASSERT_GE(whole.frames.size(), 3u);
    // The run waits a day for its key; the signal comes once the recording
    // shows that wait (a long still frame is split into several).
    const std::vector<std::pair<int, int>> cases = {{SIGHUP, 129}, {SIGTERM, 143}, {SIGINT, 130}};
    for (const auto& [signal, code] : cases) {
        const std::string dir = temp_dir("signal");
        const std::string gif = dir + "/r.gif";
        ChildSetUp set_up;
        set_up.meanwhile = [&](pid_t pid) {
            // Waits at most 4000 * 5 ms, about 20 seconds besides the reading, and then sends the
            // signal anyway, so a program that hangs cannot hang the test.
            for (int i = 0; i < 4000; ++i) {
                // The file is still being written, so only its frame count is used here; the check
                // for errors comes after the run has ended.
                if (gif_reader::read_file(gif).frames.size() >= whole.frames.size()) break;
                usleep(5000);
            }
            // The child has not been waited for yet, so pid still belongs to it even if it has
            // already exited.
            kill(pid, signal);
        };
        const auto r = run_check({"--headless", "--auto-key", "86400", "--record", gif, "--frames", dir + "/f"},
                                 set_up);
        EXPECT_EQ(r.killed_by, 0) << signal;
        // The usual code is 128 plus the signal's number: 129 for SIGHUP (1), 143 for SIGTERM
        // (15), 130 for SIGINT (2). The program exits with it by itself, which is why killed_by
        // must be 0.
        EXPECT_EQ(r.exit_code, code) << signal;
        const auto got = gif_reader::read_file(gif);
        EXPECT_EQ(got.error, "") << signal;
        ASSERT_GE(got.frames.size(), whole.frames.size()) << signal;
        // Everything up to the wait, then the waiting picture.
        const size_t shown = whole.frames.size() - 1;
        for (size_t i = 0; i < got.frames.size(); ++i) {
            EXPECT_EQ(got.frames[i].canvas, whole.frames[std::min(i, shown - 1)].canvas) << signal << " " << i;
        }
        const auto names = sorted_names(dir + "/f");
        // One fewer than the reference, for the picture after the key. The wait adds no files, as
        // an unchanged screen writes none.
        ASSERT_EQ(names.size(), ref.frames.size() - 1) << signal;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(file_bytes(dir + "/f/" + names[i]), ref.frames[i].second) << signal << " " << names[i];
        }
    }
}

TEST(CaptureFaults, AClosedPipeOnStandardOutputEndsTheMirrorNotTheRun) {
    const Reference& ref = reference();
    const std::string dir = temp_dir("pipe");
    ChildSetUp set_up;
    set_up.nobody_reads_stdout = true;
    const auto r = run_check({"--headless", "--keys", "1", "--record", dir + "/r.gif"}, set_up);
    // run_check restored the default action of SIGPIPE, which is to kill, so surviving the failed
    // write is the program's own doing.
    EXPECT_EQ(r.killed_by, 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(file_bytes(dir + "/r.gif") == ref.gif);
}
