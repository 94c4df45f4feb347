/*
 * Keeps the ring of key words wholly in the machine's memory: each call reads head and tail
 * afresh, so a program that moves those words itself changes what the next call sees.
 */
#include "keyboard.h"

namespace vpc {

namespace {

uint16_t next_slot(uint16_t offset) {
    offset = static_cast<uint16_t>(offset + 2);
    return offset >= kb_buffer_end ? kb_buffer_start : offset;
}

}  // namespace

void Keyboard::reset() {
    memory_.write16(bda_kb_head, kb_buffer_start);
    memory_.write16(bda_kb_tail, kb_buffer_start);
    memory_.write16(bda_kb_buffer_start, kb_buffer_start);
    memory_.write16(bda_kb_buffer_end, kb_buffer_end);
    // Not part of the BIOS data area, so a half-read key would otherwise outlive the reset.
    pending_scan.reset();
}

bool Keyboard::push(uint16_t key_word) {
    const uint16_t head = memory_.read16(bda_kb_head);
    const uint16_t tail = memory_.read16(bda_kb_tail);
    const uint16_t next = next_slot(tail);
    // Storing into the last free slot would make tail equal head, which reads as empty.
    if (next == head) {
        return false;
    }
    memory_.write16(bda_base + tail, key_word);
    memory_.write16(bda_kb_tail, next);
    return true;
}

std::optional<uint16_t> Keyboard::peek() const {
    const uint16_t head = memory_.read16(bda_kb_head);
    if (head == memory_.read16(bda_kb_tail)) {
        return std::nullopt;
    }
    return memory_.read16(bda_base + head);
}

std::optional<uint16_t> Keyboard::pop() {
    const auto word = peek();
    if (word) {
        memory_.write16(bda_kb_head, next_slot(memory_.read16(bda_kb_head)));
    }
    return word;
}

bool Keyboard::empty() const { return memory_.read16(bda_kb_head) == memory_.read16(bda_kb_tail); }

int Keyboard::count() const {
    const int head = memory_.read16(bda_kb_head);
    const int tail = memory_.read16(bda_kb_tail);
    const int size = kb_buffer_end - kb_buffer_start;
    // Adding size keeps a wrapped difference from going negative: head 3Ch, tail 20h gives (32 -
    // 60 + 32) % 32 = 4 bytes, 2 keys.
    return ((tail - head + size) % size) / 2;
}

}  // namespace vpc
