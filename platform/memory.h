// The real-mode address space: 1 MB + 64 KB of bytes, far pointers into it,
// and the far heap of conventional memory.
//
//   00400h  BIOS data area (keyboard buffer head 41Ah, tail 41Ch, buffer 41Eh)
//   10000h  far heap, up to the end of conventional memory at A0000h
//   A0000h  video memory, mode 13h frame
//   B8000h  colour text memory
//   FFA6Eh  ROM 8 x 8 font, characters 0..127
#pragma once

#include <cstdint>
#include <vector>

namespace vpc {

constexpr uint32_t address_space_bytes = 0x110000;
constexpr uint32_t heap_start = 0x10000;
constexpr uint32_t conventional_end = 0xA0000;
constexpr uint32_t max_heap_kb = (conventional_end - heap_start) / 1024;  // 576
constexpr uint32_t video_start = 0xA0000;
constexpr uint32_t video_end = 0xC0000;  // graphics and text windows

constexpr uint32_t linear(uint16_t seg, uint16_t off) {
    return static_cast<uint32_t>(seg) * 16u + off;
}

class Memory {
public:
    Memory();
    void reset(uint32_t heap_kb);

    uint8_t* bytes() { return bytes_.data(); }
    const uint8_t* bytes() const { return bytes_.data(); }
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
    uint32_t heap_free_bytes() const { return heap_limit_ - heap_next_; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t heap_next_ = heap_start;
    uint32_t heap_limit_ = conventional_end;
};

}  // namespace vpc
