/*
 * Feeds argument lists to the command line parser and checks both outcomes: filled settings, or no
 * result and an error text. The parser returns an optional, so a test asserts that there is a
 * result before it reads the settings through it. Limits are tried from both sides, such as 86,400
 * seconds and a nanosecond more. The time syntax is checked in full through --auto-key, and for
 * --keys by its upper limit and a few forms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "options.h"

using vpc::parse_command_line;

TEST(Options, GoodValuesBecomeSettings) {
    std::string error;
    const auto line = parse_command_line({"--headless", "--keys", "3:ESC,1.5,2:up", "--auto-key", "0",
                                          "--fps", "35", "--seed", "4294967295", "--mem", "100",
                                          "--frames", "out", "--record", "r.gif", "--scale", "3",
                                          "--fullscreen"},
                                         &error);
    ASSERT_TRUE(line) << error;
    const vpc::Settings& s = line->settings;
    EXPECT_TRUE(s.headless);
    ASSERT_EQ(s.keys.size(), 3u);  // sorted by time
    // An entry without a key name stands for the space bar, word 3920h. The three entries were
    // given out of order, as 3, 1.5 and 2 s.
    EXPECT_EQ(s.keys[0].time_ns, 1'500'000'000);
    EXPECT_EQ(s.keys[0].key_word, 0x3920);
    EXPECT_EQ(s.keys[1].key_word, 0x4800);
    EXPECT_EQ(s.keys[2].key_word, 0x011B);
    EXPECT_EQ(s.auto_key_ns, 0);
    EXPECT_EQ(s.fps, 35);
    // 4294967295 is 2^32 - 1, the largest seed; one more is refused below.
    EXPECT_EQ(*s.seed, 4294967295u);
    EXPECT_EQ(s.mem_kb, 100u);
    EXPECT_EQ(s.frames_dir, "out");
    EXPECT_EQ(s.record_file, "r.gif");
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.fullscreen);
}

TEST(Options, DefaultsWithoutOptions) {
    std::string error;
    const auto line = parse_command_line({}, &error);
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->settings.headless);
    // -1 stands for no --fps given, since 0 is itself a valid setting.
    EXPECT_EQ(line->settings.fps, -1);
    EXPECT_EQ(line->settings.auto_key_ns, 10'000'000'000);
    EXPECT_EQ(line->settings.mem_kb, 576u);
    EXPECT_FALSE(line->settings.seed);
}

TEST(Options, BadOptionsAndValuesGetOneClearLine) {
    // The second text need only occur in the error. A following word that begins with -- is not
    // taken as a value, while -1 is taken and then refused as a number.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--fps"}, "--fps needs a value"},
        {{"--frames", "--headless"}, "--frames needs a value"},
        {{"--record", "--fps", "0"}, "--record needs a value"},
        {{"--fps", "-1"}, "--fps needs a whole number"},
        {{"--fps", "abc"}, "not 'abc'"},
        {{"--mem", "577"}, "--mem needs a whole number of KB from 0 to 576"},
        {{"--seed", "4294967296"}, "--seed needs"},
        {{"--keys", "x"}, "--keys: 'x' is not SECONDS[:KEY]"},
        {{"--keys", "1:nosuchkey"}, "unknown key 'nosuchkey'"},
        {{"--keys", "1,,2"}, "--keys: '' is not"},
        {{"--auto-key", "-3"}, "--auto-key needs"},
        {{"--record", "out.png"}, "ending in .gif"},
        {{"--scale", "0"}, "--scale needs"},
        {{"--frames", ""}, "--frames needs a folder"},
    };
    for (const auto& [args, message] : cases) {
        std::string error;
        EXPECT_FALSE(parse_command_line(args, &error)) << args[0];
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(Options, EveryNumericOptionTakesTheSameForms) {
    // The value each option takes from "00000000001", read back from the settings.
    const std::vector<std::pair<std::string, std::function<int64_t(const vpc::Settings&)>>> options = {
        {"--fps", [](const vpc::Settings& s) { return int64_t{s.fps}; }},
        {"--seed", [](const vpc::Settings& s) { return int64_t{*s.seed}; }},
        {"--mem", [](const vpc::Settings& s) { return int64_t{s.mem_kb}; }},
        {"--scale", [](const vpc::Settings& s) { return int64_t{s.scale}; }},
        {"--auto-key", [](const vpc::Settings& s) { return s.auto_key_ns / 1'000'000'000; }},
        {"--keys", [](const vpc::Settings& s) { return s.keys.at(0).time_ns / 1'000'000'000; }},
    };
    for (const auto& [option, value] : options) {
        std::string error;
        // Eleven digits are more than the largest seed has, so it is the value that is limited and
        // not the length.
        const auto line = parse_command_line({option, "00000000001"}, &error);
        ASSERT_TRUE(line) << option << ": " << error;
        EXPECT_EQ(value(line->settings), 1) << option;
        // Signs, spaces, exponents, hex and a full-width digit are all refused, for the times as
        // well as the whole numbers.
        for (const std::string bad : {"+1", " 1", "1 ", "1e3", "0x10", "-0", "１"}) {
            EXPECT_FALSE(parse_command_line({option, bad}, &error)) << option << " '" << bad << "'";
        }
    }
}

TEST(Options, SecondsAreExactToTheNanosecondUpToOneDay) {
    // nullopt marks a text to be refused. Rounding comes before the limit: 86400.0000000004 rounds
    // to one day exactly and is accepted.
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"0.5", 500'000'000},
        {".25", 250'000'000},
        {"2.", 2'000'000'000},
        {"000.000", 0},
        {"1.0000000005", 1'000'000'001},     // rounded at the nanosecond
        {"1.0000000004", 1'000'000'000},
        {"0.0000000001", 1},                 // above 0 stays above 0 (0 means never)
        {"86400", 86'400'000'000'000},
        {"86400.0000000004", 86'400'000'000'000},
        {"86400.000000001", std::nullopt},
        {"86401", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& [text, ns] : cases) {
        std::string error;
        const auto line = parse_command_line({"--auto-key", text}, &error);
        // ASSERT, because line is read below when ns has a value and must not be empty then.
        ASSERT_EQ(line.has_value(), ns.has_value()) << text << ": " << error;
        if (ns) {
            EXPECT_EQ(line->settings.auto_key_ns, *ns) << text;
        } else {
            EXPECT_NE(error.find("from 0 to 86400 (one day)"), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_FALSE(parse_command_line({"--keys", "90000:a"}, &error));
    EXPECT_NE(error.find("SECONDS from 0 to 86400, one day"), std::string::npos) << error;
}

TEST(Options, TheKeyNamesIncludeTheShiftedLetters) {
    // The usage text wraps the list at this point, while the error below keeps it on one line.
    EXPECT_NE(vpc::usage_text("x").find("a..z, A..Z\n                      (shifted)"), std::string::npos);
    std::string error;
    EXPECT_FALSE(parse_command_line({"--keys", "1:shift"}, &error));
    EXPECT_NE(error.find("a..z, A..Z (shifted), 0..9"), std::string::npos) << error;
    // A single letter keeps its case, while a longer name such as ESC is accepted in capitals.
    const auto line = parse_command_line({"--keys", "1:Q"}, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->settings.keys.at(0).key_word, 0x1051);  // scan code of q, character Q
}
