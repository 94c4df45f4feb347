// Golden runs: every displayed frame of a whole run checked against a
// committed record, so that a change anywhere in a program's pictures,
// palettes, text screens or their timing names the first frame it touches.
//
// The record of a run NAME lives in tests/golden/:
//   NAME.txt     one line per displayed frame: refresh number, kind, digest
//                (FNV-1a, 64 bits, over the whole screen: kind, size,
//                pixels, DAC and text cells);
//   NAME.frames  the frames themselves, each stored as its difference from
//                the frame before, deflated; read only to show a failure.
//                A run whose frames deflate to more than 1,000,000 bytes
//                keeps the digests alone, and a failure then shows the last
//                frame that matched in place of the expected one.
//
// On a difference the message gives the first frame that differs (its index
// in the run and its refresh number) and what differs in it, and writes that
// frame as the run showed it and as the record expects it into
// BUILD/golden/ as PNGs. An intended change is accepted by running the test
// with DEMO_GOLDEN_UPDATE=1 in the environment, which rewrites the record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "screen.h"
#include "testing.h"

namespace golden {

// The digest of one displayed frame.
uint64_t digest(const vpc::Screen& screen);

// One line of a record.
struct Line {
    uint64_t refresh = 0;
    vpc::ScreenKind kind = vpc::ScreenKind::text80x25;
    uint64_t digest = 0;
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines(const vpc::testing::Result& run);

// Where records are kept and where a failure leaves its pictures.
struct Places {
    std::filesystem::path records;   // tests/golden in the source tree
    std::filesystem::path pictures;  // golden/ in the build tree
};
Places default_places();

// Compares every displayed frame of run with the record NAME; see above.
::testing::AssertionResult matches(const vpc::testing::Result& run, const std::string& name,
                                   const Places& where = default_places());

}  // namespace golden
