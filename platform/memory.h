// The real-mode address space: 1 MB + 64 KB of bytes, far pointers into it,
// and the far heap of conventional memory (memory_map.h).
#pragma once

#include <cstdint>
#include <vector>

#include "memory_map.h"

namespace vpc {

class Memory {
public:
    Memory();
    void reset(uint32_t heap_kb);

    uint8_t* at(uint32_t address) { return bytes_.data() + address; }
    const uint8_t* at(uint32_t address) const { return bytes_.data() + address; }

    uint8_t read8(uint32_t address) const { return bytes_[address]; }
    void write8(uint32_t address, uint8_t value) { bytes_[address] = value; }
    uint16_t read16(uint32_t address) const;
    void write16(uint32_t address, uint16_t value);

    // The linear address of a host pointer, or -1 when it points elsewhere.
    int64_t address_of(const void* pointer) const;
    // True when [pointer, pointer + n) overlaps video memory.
    bool touches_video(const void* pointer, uint32_t n) const;

    // Far heap: each block takes its size rounded up to whole paragraphs plus
    // one paragraph of header, as the DOS run-time's far heap does; nullptr
    // when the heap cannot hold it.
    void* far_alloc(uint32_t nbytes);

private:
    std::vector<uint8_t> bytes_;
    uint32_t heap_next_ = heap_start;
    uint32_t heap_limit_ = conventional_end;
};

}  // namespace vpc
