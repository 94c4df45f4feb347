// The logo blow's 76 fixed colours as its table gives them, for the tests of
// the blow and of every program's whole palette.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace blow_test {

// Each entry written, in order, with its red, green and blue.
inline std::vector<std::array<int, 4>> fixed_palette() {
    // Rows of the table: entries, and per component one value for all of
    // them or one value for each; an empty blue is "as green".
    struct Row {
        std::vector<int> entries, red, green, blue;
    };
    auto span = [](int first, int last) {
        std::vector<int> v;
        for (int e = first; e <= last; ++e) v.push_back(e);
        return v;
    };
    const Row rows[] = {
        {{25, 28, 30}, {28, 18, 11}, {28, 18, 11}, {28, 18, 11}},
        {span(43, 47), {28, 25, 22, 19, 16}, {0}, {0}},
        {span(115, 118), {31, 23, 16, 8}, {63}, {62, 63, 63, 63}},
        {span(120, 127), {0}, {57, 51, 45, 39, 33, 28, 22, 16}, {}},
        {span(136, 143), {63}, {54, 46, 39, 31, 23, 16, 8, 0}, {}},
        {span(144, 159), {63, 59, 56, 44, 50, 47, 44, 41, 41, 38, 34, 31, 28, 25, 22, 19}, {0}, {0}},
        {{166}, {45}, {8}, {63}},
        {span(167, 175), {42, 38, 32, 29, 24, 20, 17, 13, 10}, {0}, {63, 57, 51, 45, 39, 33, 28, 22, 16}},
        {{225, 226, 227}, {0}, {25, 24, 0}, {25, 24, 7}},
        {{233, 235}, {7, 23}, {7, 23}, {7, 23}},
        {{243, 245, 248, 250, 254}, {18, 8, 0, 0, 0}, {48, 44, 35, 31, 27}, {}},
        {{177, 178, 179}, {63}, {46, 39, 31}, {63}},
        {{182, 183}, {63}, {8, 0}, {63}},
        {{184, 185}, {56, 50}, {0}, {57, 51}},
        {{187, 188, 189, 190, 191}, {39, 33, 27, 22, 16}, {0}, {39, 33, 28, 22, 16}},
    };
    std::vector<std::array<int, 4>> out;
    auto pick = [](const std::vector<int>& v, size_t k) { return v.size() == 1 ? v[0] : v[k]; };
    for (const Row& row : rows) {
        for (size_t k = 0; k < row.entries.size(); ++k) {
            const int g = pick(row.green, k);
            out.push_back({row.entries[k], pick(row.red, k), g, row.blue.empty() ? g : pick(row.blue, k)});
        }
    }
    return out;
}

}  // namespace blow_test
