// flydots' build of the engine module: its dot product and its forms of the
// shape generators.
#include "flydots/engine.h"

#include "arith.h"
#include "shapes.h"

namespace flydots {

namespace {

dots3d::pointtable<pointrec> table() {
    return {p, &pointnum, maxpoints};
}

}  // namespace

long double dotproduct(const vector* a, const vector* b) {
    return dots3d::dotsum(a, b);
}

void makesphere(int16_t radius, int16_t density) {
    dots3d::makesphere(table(), radius, density);
}

// The earlier form: both bounds included and a spacing of 16 / density. It
// tests no density; a density of 0 would divide by zero and a height of 0
// would divide by zero in the ripple, so both are refused here.
void makewavemountain(int16_t xwidth, int16_t ywidth, int16_t heightval, int16_t density) {
    if (density == 0 || heightval == 0) {
        return;
    }
    const auto t = table();
    // The bounds are formed in 32 bits so that -32768 / -1 cannot trap; any
    // loop ends with the table at the latest.
    const int32_t columns = int32_t{xwidth} / density;
    const int32_t rows = int32_t{ywidth} / density;
    for (int32_t i = 1; i <= columns; i++) {
        for (int32_t j = 1; j <= rows; j++) {
            const float x = vpc::wrap16(vpc::wrap16(16 * i) / density - xwidth / 2);
            const float y = vpc::wrap16(vpc::wrap16(16 * j) / density - ywidth / 2);
            if (!t.append(x, y, dots3d::waveheight(x, y, heightval), 1)) {
                return;
            }
        }
    }
}

void makedisk(int16_t radius, int16_t density) {
    dots3d::makedisk(table(), radius, density, dots3d::diskform::full);
}

}  // namespace flydots
