// The window host in a real X server (Xvfb): the check program's picture at
// its 4:3 place, a key typed into the window, Ctrl+F5, the recording, the exit
// code and the console output. Skips when Xvfb, xdotool or ImageMagick's
// import is missing. Also the speaker's wave and the no-display answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gif_reader.h"
#include "host/audio.h"
#include "host/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool on_path(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (end > at && access((dirs.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A shell command's standard output.
std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::array<int, 3> at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The window's contents, through ImageMagick as a binary PPM.
std::optional<Image> grab(const std::string& window) {
    const std::string ppm = command_output("timeout 5 import -window " + window + " -depth 8 ppm:- 2>/dev/null");
    Image img;
    int maxval = 0;
    int consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &img.width, &img.height, &maxval, &consumed) != 3 ||
        maxval != 255) {
        return std::nullopt;
    }
    const size_t start = static_cast<size_t>(consumed) + 1;
    const size_t size = static_cast<size_t>(img.width) * img.height * 3;
    if (ppm.size() < start + size) return std::nullopt;
    img.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start),
                   ppm.begin() + static_cast<std::ptrdiff_t>(start + size));
    return img;
}

class Xvfb {
public:
    // Starts a server on a free display; empty display() when it fails.
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program started in a folder of its own, output to files there.
class Program {
public:
    Program(const fs::path& exe, const std::vector<std::string>& args, const fs::path& dir) : dir_(dir) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            if (!std::freopen("stdout.txt", "w", stdout) || !std::freopen("stderr.txt", "w", stderr)) _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !exit_code_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code, or nothing if it has not ended within the time.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!exit_code_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (std::chrono::steady_clock::now() > end) {
                break;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return exit_code_;
    }
    void interrupt() { kill(pid_, SIGINT); }
    std::string out() const { return slurp(dir_ / "stdout.txt"); }
    std::string err() const { return slurp(dir_ / "stderr.txt"); }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

uint8_t to8(int v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(got[k] - want[k]) > tolerance) return false;
    }
    return true;
}

// vpccheck's last frame of bars at mode 13h pixel (x, y).
std::array<int, 3> bar_colour(int x, int y) {
    const int f = 7;
    const bool red = ((x + f * 8) / 32) & 1;
    return red ? std::array<int, 3>{to8(y * 63 / 199), 0, 0} : std::array<int, 3>{0, to8(x * 63 / 319), 0};
}

// Mismatches of the bars inside a window whose 4:3 area is (ax, ay, aw, ah),
// sampled well inside each 32-pixel band; the first few are described.
int bad_bars(const Image& img, int ax, int ay, int aw, int ah, std::string* what = nullptr) {
    int bad = 0;
    for (int y = 10; y < 200; y += 37) {
        for (int x = 5; x < 320; x += 32) {
            const int wx = ax + static_cast<int>((x + 0.5) * aw / 320);
            const int wy = ay + static_cast<int>((y + 0.5) * ah / 200);
            if (wx >= img.width || wy >= img.height || !near(img.at(wx, wy), bar_colour(x, y), 4)) {
                if (what && bad < 5 && wx < img.width && wy < img.height) {
                    const auto got = img.at(wx, wy);
                    *what += "pixel " + std::to_string(x) + "," + std::to_string(y) + " shows " +
                             std::to_string(got[0]) + " " + std::to_string(got[1]) + " " + std::to_string(got[2]) +
                             "; ";
                }
                ++bad;
            }
        }
    }
    return bad;
}

// Grabs the window until it shows the bars in the given area.
std::optional<Image> grab_bars(const std::string& window, int w, int h, int ax, int aw) {
    std::optional<Image> img;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        img = grab(window);
        if (img && img->width == w && img->height == h && bad_bars(*img, ax, 0, aw, h) == 0) break;
        std::this_thread::sleep_for(50ms);
    }
    return img;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        const char* bin = std::getenv("DEMO_BIN");
        ASSERT_TRUE(bin) << "DEMO_BIN is not set";
        exe_ = fs::path(bin) / "vpccheck";
        ASSERT_TRUE(fs::exists(exe_)) << exe_;
        dir_ = fs::temp_directory_path() / ("window_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        xvfb_ = std::make_unique<Xvfb>();
        ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Under the sanitizers: the system's D-Bus and GL libraries that SDL
        // loads keep allocations until exit, which the leak check would count
        // against the program; memory errors are still caught.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0").c_str(), 1);
    }
    void TearDown() override {
        xvfb_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    fs::path exe_;
    fs::path dir_;
    std::unique_ptr<Xvfb> xvfb_;
};

TEST_F(RealWindow, ShowsThePictureAt43TakesAKeyAndEndsInOrder) {
    Program program(exe_, {"--scale", "2", "--record", "run.gif"}, dir_);
    const std::string id = command_output("timeout 10 xdotool search --sync --name '^vpccheck$' | head -n 1");
    ASSERT_FALSE(id.empty()) << "no window; stderr: " << program.err();
    const std::string window = id.substr(0, id.find('\n'));

    // 2 x 320 x 240: the picture fills the window, 2 x 2.4 window pixels a
    // screen pixel. Wait for the last frame of bars.
    auto img = grab_bars(window, 640, 480, 0, 640);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 640);
    ASSERT_EQ(img->height, 480);
    std::string what;
    EXPECT_EQ(bad_bars(*img, 0, 0, 640, 480, &what), 0) << what;

    // A wide window: the 4:3 picture in the middle, black on both sides.
    command_output("xdotool windowsize " + window + " 800 480");
    img = grab_bars(window, 800, 480, 80, 640);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 800);
    what.clear();
    EXPECT_EQ(bad_bars(*img, 80, 0, 640, 480, &what), 0) << what;
    for (int y : {0, 240, 479}) {
        for (int x : {0, 79, 720, 799}) {
            EXPECT_TRUE(near(img->at(x, y), {0, 0, 0}, 0)) << x << "," << y;
        }
    }

    // Ctrl+F5 saves the screen as the program shows it.
    command_output("xdotool key --window " + window + " ctrl+F5");
    fs::path shot;
    const auto until3 = std::chrono::steady_clock::now() + 5s;
    while (shot.empty() && std::chrono::steady_clock::now() < until3) {
        if (fs::exists(dir_ / "capture")) {
            for (const auto& e : fs::directory_iterator(dir_ / "capture")) shot = e.path();
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(shot.empty()) << "no screenshot; stderr: " << program.err();
    EXPECT_EQ(shot.filename().string().rfind("vpccheck-", 0), 0u) << shot;
    const std::string png = slurp(shot);
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
               static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), 200);
    EXPECT_EQ(png[25], 3) << "a palette PNG";

    // The key the program waits for ends it.
    command_output("xdotool key --window " + window + " space");
    const auto code = program.wait(10s);
    ASSERT_TRUE(code) << "the program did not end; stderr: " << program.err();
    EXPECT_EQ(*code, 0) << program.err();
    const std::string out = program.out();
    EXPECT_EQ(out.rfind("vpccheck: 80 x 25 text \u2502 \x1b[1;33mbold yellow\x1b[0m \u2554\u2550\u2557\n", 0), 0u)
        << out;
    EXPECT_NE(out.find("\x1b[1;32mvpccheck\x1b[0m done: \u00ab\x1b[35m\u00c6\x1b[0m\u00bb"), std::string::npos)
        << out;
    EXPECT_EQ(program.err().find("no display"), std::string::npos) << program.err();

    // The recording of the window run ends on the closing text screen.
    const auto gif = gif_reader::read_file((dir_ / "run.gif").string());
    ASSERT_EQ(gif.error, "");
    ASSERT_GE(gif.frames.size(), 4u);
    EXPECT_EQ(gif.width, 640);
    // Bold green 'v' of the last line: DAC entry 58 of the text palette.
    bool green = false;
    const auto& last = gif.frames.back();
    for (int y = 0; y < 8 && !green; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (last.canvas[static_cast<size_t>(y) * 640 + x] == 0x55FF55) green = true;
        }
    }
    EXPECT_TRUE(green) << "the closing line in bold green";
    int total_cs = 0;
    for (const auto& f : gif.frames) total_cs += f.delay_cs;
    EXPECT_GT(total_cs, 30);  // the run took at least the program's own delays
}

TEST_F(RealWindow, CtrlCWhileTheWindowWaitsLeavesAValidRecording) {
    Program program(exe_, {"--scale", "1", "--record", "cut.gif"}, dir_);
    const std::string id = command_output("timeout 10 xdotool search --sync --name '^vpccheck$' | head -n 1");
    ASSERT_FALSE(id.empty()) << "no window; stderr: " << program.err();
    const std::string window = id.substr(0, id.find('\n'));
    ASSERT_TRUE(grab_bars(window, 320, 240, 0, 320));
    program.interrupt();
    const auto code = program.wait(10s);
    ASSERT_TRUE(code) << "Ctrl-C did not end the run";
    const auto gif = gif_reader::read_file((dir_ / "cut.gif").string());
    EXPECT_EQ(gif.error, "");
    EXPECT_TRUE(gif.trailer);
    EXPECT_GE(gif.frames.size(), 3u);
}

namespace {

// What a PNG of a --frames folder shows, from its chunks: the size, the
// palette and the compressed pixels (the same pixels give the same bytes).
struct PngChunks {
    uint32_t width = 0, height = 0;
    std::string palette, pixels;
};

PngChunks png_chunks(const fs::path& path) {
    const std::string png = slurp(path);
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
    };
    PngChunks out;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        if (at + 12 + length > png.size()) break;
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        if (type == "IHDR" && length >= 8) {
            out.width = be32(at + 8);
            out.height = be32(at + 12);
        } else if (type == "PLTE") {
            out.palette = data;
        } else if (type == "IDAT") {
            out.pixels += data;
        }
        at += 12 + length;
    }
    return out;
}

// The refresh at which a fade-in ends in a --frames folder: the last mode
// 13h frame before the first change of pixels that follows frames changing
// only the palette.
std::optional<uint64_t> fade_end(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::optional<PngChunks> previous;
    uint64_t previous_refresh = 0;
    bool fading = false;
    for (const auto& file : files) {
        PngChunks frame = png_chunks(file);
        if (frame.width != 320 || frame.height != 200) continue;
        if (previous) {
            if (frame.pixels != previous->pixels) {
                if (fading) return previous_refresh;
            } else if (frame.palette != previous->palette) {
                fading = true;
            }
        }
        previous = std::move(frame);
        previous_refresh = std::stoull(file.stem().string());
    }
    return std::nullopt;
}

}  // namespace

TEST_F(RealWindow, AFadeInEndsWhereItEndsHeadless) {
    // logoblow fades its picture in by 64 steps of delay(10) and then shows
    // the logo: the waits take their time in a window too, no more.
    const fs::path exe = exe_.parent_path() / "logoblow";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const std::vector<std::string> run = {"--seed", "1", "--keys", "1.5"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), run.begin(), run.end());
        return more;
    };
    Program headless(exe, with({"--headless", "--frames", "headless"}), dir_);
    ASSERT_EQ(headless.wait(20s), std::optional<int>(0)) << headless.err();
    Program window(exe, with({"--scale", "1", "--frames", "window"}), dir_);
    ASSERT_EQ(window.wait(20s), std::optional<int>(0)) << window.err();
    const auto headless_end = fade_end(dir_ / "headless");
    const auto window_end = fade_end(dir_ / "window");
    ASSERT_TRUE(headless_end && window_end);
    EXPECT_EQ(*headless_end, 44u) << "640 ms at 70.086 refreshes a second";
    EXPECT_LE(std::max(*window_end, *headless_end) - std::min(*window_end, *headless_end), 3u)
        << "window " << *window_end << ", headless " << *headless_end;
}

TEST(NoDisplay, TheWindowHostSaysWhyAndGivesNothing) {
    // In a child: the environment and SDL's state stay the test's own.
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::string why;
        auto host = vpc::make_window_host(vpc::machine(), vpc::Settings{}, &why);
        _exit(host == nullptr && !why.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SquareWave, StartsAndStopsWithoutAJumpAndKeepsItsPitch) {
    constexpr int rate = 48000;
    vpc::SquareWave wave(rate, 0.2f);
    std::vector<float> s(rate);
    wave.render(s.data(), 100);
    EXPECT_EQ(s[0], 0.0f) << "silent before a tone";

    wave.set_tone(1000);
    wave.render(s.data(), rate);
    // The ramp: no step from silence to full level at once.
    EXPECT_LT(std::abs(s[0]), 0.01f);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.2f, 0.03f);
    // 1000 cycles in a second: 2000 sign changes.
    int crossings = 0;
    for (int i = 1; i < rate; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    EXPECT_NEAR(crossings, 2000, 2);

    // A new pitch goes on from the same phase: a quarter into the cycle,
    // far from an edge, the level stays.
    wave.render(s.data(), 12);
    const float last = s[11];
    wave.set_tone(1500);
    wave.render(s.data(), 10);
    EXPECT_NEAR(s[0], last, 0.001f);
    EXPECT_GT(s[0], 0.19f);

    // Off: the level falls over a few milliseconds, then silence.
    wave.set_tone(0);
    wave.render(s.data(), 480);
    EXPECT_GT(std::abs(s[0]) + std::abs(s[1]) + std::abs(s[2]), 0.1f) << "no cut to zero";
    EXPECT_EQ(s[479], 0.0f);
    float before = 1.0f;
    for (int i = 0; i < 192; i += 24) {
        float level = 0;
        for (int k = 0; k < 24; ++k) level = std::max(level, std::abs(s[i + k]));
        EXPECT_LE(level, before + 1e-6f);
        before = level;
    }

    // A tone the sample rate cannot carry stays silent.
    wave.set_tone(30000);
    wave.render(s.data(), 1000);
    EXPECT_EQ(s[999], 0.0f);
}

}  // namespace
