// Exact arithmetic helpers for the programs' 16-bit integers.
#pragma once

#include <cstdint>

namespace vpc {

// Floating point to a 16-bit integer as the coprocessor's conversion does it:
// truncate toward zero to a 64-bit integer, keep the low 16 bits (so values
// beyond -32768..32767 wrap). NaN and values beyond the 64-bit range give
// the integer-indefinite value, whose low 16 bits are 0.
inline int16_t to_int16(long double value) {
    if (!(value > -9223372036854775808.0L && value < 9223372036854775808.0L)) {
        return 0;
    }
    const auto whole = static_cast<int64_t>(value);  // truncates toward zero
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFFu));
}

// 16-bit wrap-around by conversion, never by signed overflow.
inline int16_t wrap16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

}  // namespace vpc
