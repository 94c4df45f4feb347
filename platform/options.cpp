/*
 * Turns the arguments into settings in one pass from left to right, stopping at the first bad one.
 * An option with a value takes it from the next argument, and numbers and times then go through
 * strict parsers that admit no signs, spaces or trailing letters. A failure comes back as nullopt
 * with the message in *error. A repeated option replaces its earlier value, except --keys, which
 * adds to the list.
 */
#include "options.h"

#include <algorithm>
#include <cctype>

#include "host/pc_keys.h"

namespace vpc {

namespace {

constexpr int64_t max_seconds = 86400;  // one day

// True for an empty string too: parse_whole therefore tests for that itself, and parse_seconds
// relies on it for .5 and 2., where one side of the point is missing.
bool all_digits(const std::string& text) {
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// A whole number of at most max: decimal digits only, any number of them
// (leading zeros too).
std::optional<uint64_t> parse_whole(const std::string& text, uint64_t max) {
    if (text.empty() || !all_digits(text)) {
        return std::nullopt;
    }
    uint64_t value = 0;
    // The test after each digit keeps value at or below max before the next multiplication. With
    // the largest max used here, 4294967295, the next step stays far below 2^64, so a long run of
    // digits is refused and cannot wrap round.
    for (const char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > max) {
            return std::nullopt;
        }
    }
    return value;
}

// A decimal number of seconds from 0 to one day, in the same forms as the
// whole numbers with an optional fraction (1, 0.5, .5, 2.); exact to the
// nanosecond, rounded there. A time above 0 is at least 1 ns.
std::optional<int64_t> parse_seconds(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    if (!all_digits(whole) || !all_digits(fraction)) {
        return std::nullopt;
    }
    // Whole seconds are bounded before they are multiplied, so the product below fits in 64 bits.
    // The total is tested again later because 86400.5 passes here.
    const auto seconds = whole.empty() ? std::optional<uint64_t>(0) : parse_whole(whole, max_seconds);
    if (!seconds) {
        return std::nullopt;
    }
    // Takes exactly nine fraction digits, padding with zeros: .5 becomes 500000000. Working on
    // digits, without floating point, keeps the result exact.
    int64_t ns = 0;
    for (size_t i = 0; i < 9; ++i) {
        ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
    // The tenth digit alone decides the rounding. The increment may reach a full second, as in
    // 0.9999999995, and the sum below carries it over.
    if (fraction.size() > 9 && fraction[9] >= '5') {
        ++ns;
    }
    const int64_t total = static_cast<int64_t>(*seconds) * ns_per_second + ns;
    if (total > max_seconds * ns_per_second) {
        return std::nullopt;
    }
    // A time such as 0.0000000001 has rounded to 0 although it is above 0. It becomes 1 ns because
    // --auto-key gives 0 a meaning of its own: never.
    if (total == 0 && fraction.find_first_not_of('0') != std::string::npos) {
        return 1;
    }
    return total;
}

// Appends the items to *keys, then sorts the whole vector, keys of an earlier --keys included. On
// failure *keys may already hold the items before the bad one; the caller then drops all the
// settings.
bool parse_keys(const std::string& list, std::vector<ScriptedKey>* keys, std::string* error) {
    size_t start = 0;
    // The <= lets the loop see the empty item of an empty list or after a trailing comma, which
    // parse_seconds then refuses.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t colon = item.find(':');
        const std::string time_text = item.substr(0, colon);
        // An item without a colon means space: 2.5 is the same as 2.5:space. With a colon and
        // nothing after it, the empty name is looked up as it stands.
        std::string key_name = colon == std::string::npos ? "space" : item.substr(colon + 1);
        // Names of more than one letter in any case (ESC, Space); a single
        // letter keeps its case, since A is the shifted a.
        if (key_name.size() > 1) {
            for (char& c : key_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const auto time = parse_seconds(time_text);
        if (!time) {
            *error = "--keys: '" + item + "' is not SECONDS[:KEY] (SECONDS from 0 to 86400, one day)";
            return false;
        }
        const auto word = key_word_for(key_name);
        if (!word) {
            *error = "--keys: unknown key '" + key_name +
                     "' (names: space, esc, enter, tab, backspace, a..z, A..Z (shifted), 0..9, "
                     "up, down, left, right, home, end, pgup, pgdn, ins, del, f1..f10)";
            return false;
        }
        keys->push_back({*time, *word});
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Stable, so keys with equal times keep the order they were given in: 2:a,1:b,1:c gives b, c,
    // a.
    std::stable_sort(keys->begin(), keys->end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.time_ns < b.time_ns; });
    return true;
}

}  // namespace

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string* error) {
    CommandLine line;
    Settings& s = line.settings;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes the next argument as the value and moves i on to it, so the loop's own step goes
        // past it. A value with a single dash is accepted, and so is an empty one, which is left
        // to the option's own checks.
        auto value = [&](std::string* out) {
            // An option in its place means the value was left out.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                *error = option + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        if (option == "--headless") {
            s.headless = true;
        } else if (option == "--fullscreen") {
            s.fullscreen = true;
        } else if (option == "--help" || option == "-h") {
            // Parsing goes on, so a bad option after --help is still an error.
            line.help = true;
        } else if (option == "--keys") {
            if (!value(&v) || !parse_keys(v, &s.keys, error)) return std::nullopt;
        } else if (option == "--auto-key") {
            if (!value(&v)) return std::nullopt;
            const auto t = parse_seconds(v);
            if (!t) {
                *error = "--auto-key needs a number of seconds from 0 to 86400 (one day), not '" + v + "'";
                return std::nullopt;
            }
            s.auto_key_ns = *t;
        } else if (option == "--frames") {
            if (!value(&v)) return std::nullopt;
            if (v.empty()) {
                *error = "--frames needs a folder name";
                return std::nullopt;
            }
            s.frames_dir = v;
        } else if (option == "--record") {
            if (!value(&v)) return std::nullopt;
            // Five characters at least, so .gif alone is refused. The size test comes first
            // because size() - 4 would wrap for a shorter text. Only a lower-case ending matches.
            if (v.size() < 5 || v.substr(v.size() - 4) != ".gif") {
                *error = "--record needs a file name ending in .gif, not '" + v + "'";
                return std::nullopt;
            }
            s.record_file = v;
        } else if (option == "--fps") {
            if (!value(&v)) return std::nullopt;
            const auto n = parse_whole(v, 100000);
            if (!n) {
                *error = "--fps needs a whole number from 0 to 100000, not '" + v + "'";
                return std::nullopt;
            }
            s.fps = static_cast<int32_t>(*n);
        } else if (option == "--seed") {
            if (!value(&v)) return std::nullopt;
            const auto n = parse_whole(v, 4294967295u);
            if (!n) {
                *error = "--seed needs a whole number from 0 to 4294967295, not '" + v + "'";
                return std::nullopt;
            }
            s.seed = static_cast<uint32_t>(*n);
        } else if (option == "--mem") {
            if (!value(&v)) return std::nullopt;
            const auto n = parse_whole(v, max_heap_kb);
            if (!n) {
                *error = "--mem needs a whole number of KB from 0 to " + std::to_string(max_heap_kb) +
                         ", not '" + v + "'";
                return std::nullopt;
            }
            s.mem_kb = static_cast<uint32_t>(*n);
        } else if (option == "--scale") {
            if (!value(&v)) return std::nullopt;
            const auto n = parse_whole(v, 16);
            if (!n || *n == 0) {
                *error = "--scale needs a whole number from 1 to 16, not '" + v + "'";
                return std::nullopt;
            }
            s.scale = static_cast<int>(*n);
        } else {
            *error = "unknown option '" + option + "' (--help lists the options)";
            return std::nullopt;
        }
    }
    return line;
}

// The limits and key names are written out here and must be changed together with the checks
// above.
std::string usage_text(const std::string& program) {
    return "usage: " + program + " [options]\n"
           "\n"
           "Runs " + program + " on the virtual PC, in a window or headless.\n"
           "\n"
           "  --headless          no window and no sound; the clock is virtual\n"
           "  --keys LIST         key presses at virtual times: SECONDS[:KEY],... (SECONDS: 0 to\n"
           "                      86400; KEY: space, esc, enter, tab, backspace, a..z, A..Z\n"
           "                      (shifted), 0..9, up, down, left, right, home, end, pgup, pgdn,\n"
           "                      ins, del, f1..f10; space when omitted)\n"
           "  --auto-key S        headless: once --keys is used up, press space whenever the\n"
           "                      program has waited S seconds (0 to 86400) for a key (default\n"
           "                      10; 0: never, a run that would wait for ever ends with an error)\n"
           "  --frames DIR        write each displayed frame that differs from the one before\n"
           "                      as DIR/NNNNNN.png (NNNNNN: the display refresh number)\n"
           "  --record FILE.gif   record the display as a looping animated GIF\n"
           "  --fps N             at most N animation steps a second (0: as fast as possible;\n"
           "                      default: one step per display refresh, 70.086 a second)\n"
           "  --seed N            seed of the random generator (default: the time of day)\n"
           "  --mem KB            size of the far heap, 0 to 576 KB (default 576)\n"
           "  --scale N           window size as N times 320 x 240\n"
           "  --fullscreen        start in full screen (Alt+Enter toggles)\n"
           "  --help              this text\n"
           "\n"
           "In the window: Alt+Enter full screen, Ctrl+F5 screenshot into ./capture/.\n";
}

}  // namespace vpc
