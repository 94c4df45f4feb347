// Capture of the display as PNG files: 8-bit palette PNGs whose pixel values
// are the palette indices and whose palette is the DAC, each 6-bit component
// v written as (v << 2) | (v >> 4). Mode 13h: 320 x 200; text: 640 x 400.
//
// A capture file never shows a partial state: a PNG is written in full under
// a temporary name beside its own and then renamed, so a failure (a full
// disk, a signal) leaves the old file or none, never a truncated one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine.h"
#include "screen.h"

namespace vpc {

// 6-bit DAC component to 8 bits.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Writes all of the bytes at offset, through short writes and interrupted
// calls; false with errno set when the file takes no more.
bool write_fully_at(int fd, const void* bytes, size_t size, int64_t offset);

// The new content of a file, written under a unique hidden name in the same
// folder (created new, so no existing file is touched) and given the file's
// own name by place(). Until then the file keeps its old content; a NewFile
// dropped before place() removes what it wrote. A symbolic link at the
// file's name is followed: the file it names gets the content.
class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the temporary file; false with *why naming path and the reason.
    bool open(const std::string& path, std::string* why);
    int fd() const { return fd_; }
    // Closes the temporary file, reporting a failure as a write would.
    bool close(std::string* why);
    // Gives the written content the file's name (an open descriptor stays
    // valid and now writes that file).
    bool place(std::string* why);
    // Hands over the open descriptor; the caller closes it.
    int release();

private:
    std::string fail(const std::string& what, int error) const;

    std::string path_;       // the name as given, for messages
    std::string target_;     // the file that gets the content
    std::string temporary_;  // empty once placed or removed
    int fd_ = -1;
};

class PngEncoder;

// Writes screen as a PNG; false with *why set when the file cannot be written.
bool write_png(const std::string& path, const Screen& screen, std::string* why);

// --frames DIR: each displayed frame that differs from the one before, as
// DIR/NNNNNN.png with NNNNNN the refresh number. A frame that cannot be
// written stops the run (exit code 1).
class FramesWriter : public FrameSink {
public:
    // Makes DIR and its missing parents and checks that a file can be made
    // in it (under a new name that is removed again, so no file in DIR is
    // touched); nullptr with *why set, and nothing made, when it cannot.
    static std::unique_ptr<FramesWriter> open(const std::string& dir, std::string* why);
    ~FramesWriter() override;

    void on_refresh(uint64_t refresh, const Screen& screen, bool changed) override;
    // For a run that does not start after all: removes the folders that
    // open() made (as long as they are empty).
    void remove_made_folders();

private:
    FramesWriter(std::string dir, std::vector<std::string> made);

    std::string dir_;
    std::vector<std::string> made_;  // outermost first
    std::unique_ptr<PngEncoder> encoder_;  // kept from frame to frame
};

}  // namespace vpc
