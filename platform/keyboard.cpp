#include "keyboard.h"

#include <map>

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
    memory_.write16(0x480, kb_buffer_start);  // buffer start and end offsets
    memory_.write16(0x482, kb_buffer_end);
    pending_scan.reset();
}

bool Keyboard::push(uint16_t key_word) {
    const uint16_t head = memory_.read16(bda_kb_head);
    const uint16_t tail = memory_.read16(bda_kb_tail);
    const uint16_t next = next_slot(tail);
    if (next == head) {
        return false;
    }
    memory_.write16(0x400u + tail, key_word);
    memory_.write16(bda_kb_tail, next);
    return true;
}

std::optional<uint16_t> Keyboard::peek() const {
    const uint16_t head = memory_.read16(bda_kb_head);
    if (head == memory_.read16(bda_kb_tail)) {
        return std::nullopt;
    }
    return memory_.read16(0x400u + head);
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
    return ((tail - head + size) % size) / 2;
}

std::optional<uint16_t> key_word_for(const std::string& name) {
    static const std::map<std::string, uint16_t> named = {
        {"space", 0x3920}, {"esc", 0x011B},   {"enter", 0x1C0D}, {"tab", 0x0F09},
        {"backspace", 0x0E08}, {"up", 0x4800}, {"down", 0x5000}, {"left", 0x4B00},
        {"right", 0x4D00}, {"home", 0x4700},  {"end", 0x4F00},   {"pgup", 0x4900},
        {"pgdn", 0x5100},  {"ins", 0x5200},   {"del", 0x5300},   {"f1", 0x3B00},
        {"f2", 0x3C00},    {"f3", 0x3D00},    {"f4", 0x3E00},    {"f5", 0x3F00},
        {"f6", 0x4000},    {"f7", 0x4100},    {"f8", 0x4200},    {"f9", 0x4300},
        {"f10", 0x4400},
    };
    if (const auto it = named.find(name); it != named.end()) {
        return it->second;
    }
    if (name.size() == 1) {
        const char c = name[0];
        // Scan codes of the letter keys a..z, in alphabetical order.
        static const uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        if (c >= 'a' && c <= 'z') {
            return static_cast<uint16_t>(letter_scan[c - 'a'] << 8 | c);
        }
        if (c >= 'A' && c <= 'Z') {
            return static_cast<uint16_t>(letter_scan[c - 'A'] << 8 | c);
        }
        if (c >= '1' && c <= '9') {
            return static_cast<uint16_t>((0x02 + (c - '1')) << 8 | c);
        }
        if (c == '0') {
            return 0x0B30;
        }
    }
    return std::nullopt;
}

}  // namespace vpc
