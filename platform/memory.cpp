/*
 * Holds the PC's memory as one flat byte array, so linear addresses and host pointers convert into
 * each other by adding or subtracting the array's base. The array keeps its size after
 * construction, since pointers from at() and far_alloc point into it. The far heap only moves a
 * mark forward; reset takes all blocks back at once.
 */
#include "memory.h"

#include <algorithm>

namespace vpc {

Memory::Memory() : bytes_(address_space_bytes, 0) {}

void Memory::reset(uint32_t heap_kb) {
    std::fill(bytes_.begin(), bytes_.end(), 0);
    heap_next_ = heap_start;
    heap_limit_ = heap_start + std::min(heap_kb, max_heap_kb) * 1024u;
}

uint16_t Memory::read16(uint32_t address) const {
    return static_cast<uint16_t>(bytes_[address] | (bytes_[address + 1] << 8));
}

void Memory::write16(uint32_t address, uint16_t value) {
    bytes_[address] = static_cast<uint8_t>(value & 0xFF);
    bytes_[address + 1] = static_cast<uint8_t>(value >> 8);
}

int64_t Memory::address_of(const void* pointer) const {
    const auto* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* base = bytes_.data();
    // Compare as integers: the pointer may belong to another object.
    const auto pv = reinterpret_cast<uintptr_t>(p);
    const auto bv = reinterpret_cast<uintptr_t>(base);
    if (pv < bv || pv >= bv + bytes_.size()) {
        return -1;
    }
    return static_cast<int64_t>(pv - bv);
}

bool Memory::touches_video(const void* pointer, uint32_t n) const {
    const int64_t start = address_of(pointer);
    if (start < 0 || n == 0) {
        return false;
    }
    const int64_t end = start + n;
    return start < video_end && end > video_start;
}

void* Memory::far_alloc(uint32_t nbytes) {
    // 1 byte takes two paragraphs, 32 bytes.
    const uint32_t paragraphs = (nbytes + 15u) / 16u + 1u;
    const uint32_t need = paragraphs * 16u;
    // nbytes is tested by itself because need wraps for sizes near 2^32: 0xFFFFFFFF gives need =
    // 16.
    if (nbytes > conventional_end || need > heap_limit_ - heap_next_) {
        return nullptr;
    }
    uint8_t* block = bytes_.data() + heap_next_ + 16u;  // after its header paragraph
    heap_next_ += need;
    return block;
}

}  // namespace vpc
