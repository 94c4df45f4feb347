#include <gtest/gtest.h>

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
    EXPECT_EQ(s.keys[0].time_ns, 1'500'000'000);
    EXPECT_EQ(s.keys[0].key_word, 0x3920);
    EXPECT_EQ(s.keys[1].key_word, 0x4800);
    EXPECT_EQ(s.keys[2].key_word, 0x011B);
    EXPECT_EQ(s.auto_key_ns, 0);
    EXPECT_EQ(s.fps, 35);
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
    EXPECT_EQ(line->settings.fps, -1);
    EXPECT_EQ(line->settings.auto_key_ns, 10'000'000'000);
    EXPECT_EQ(line->settings.mem_kb, 576u);
    EXPECT_FALSE(line->settings.seed);
}

TEST(Options, BadOptionsAndValuesGetOneClearLine) {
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
