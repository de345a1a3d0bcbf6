// minihost: chunk streams over bytes in memory. Standard library only.
#include "minihost/chunk_file.h"

#include <cstring>

// Writes and reads nested chunks, with a stack of open chunks on either side. The writer does not
// know a chunk's length when it begins, so it leaves four zero bytes and remembers their offset
// for EndChunk to fill in. The reader's stack holds end offsets instead, which bound both the
// reads and the chunks nested inside.
void ChunkWriter::BeginChunk(unsigned short id) {
    bytes_.push_back(static_cast<char>(id & 0xFF));
    bytes_.push_back(static_cast<char>(id >> 8));
    open_.push_back(bytes_.size());
    bytes_.append(4, '\0');
}

void ChunkWriter::EndChunk() {
    if (open_.empty()) return;
    const size_t at = open_.back();
    open_.pop_back();
    const uint32_t length = static_cast<uint32_t>(bytes_.size() - at - 4);
    // Low byte first: a length of 300 is stored as 2C 01 00 00.
    for (int k = 0; k < 4; ++k) bytes_[at + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
}

IOResult ChunkWriter::Write(const void* buf, unsigned long bytes, unsigned long* written) {
    bytes_.append(static_cast<const char*>(buf), bytes);
    if (written) *written = bytes;
    return IO_OK;
}

IOResult ChunkReader::OpenChunk() {
    const size_t end = level_end();
    if (pos_ == end) return IO_END;
    if (end - pos_ < 6) return IO_ERROR;
    const auto* p = reinterpret_cast<const unsigned char*>(data_ + pos_);
    id_ = static_cast<unsigned short>(p[0] | (p[1] << 8));
    const uint32_t length = static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[3]) << 8) |
                            (static_cast<uint32_t>(p[4]) << 16) | (static_cast<uint32_t>(p[5]) << 24);
    // Compared with what is left after the 6-byte header, so a huge length cannot overflow a sum,
    // and a child cannot reach past its parent.
    if (length > end - pos_ - 6) return IO_ERROR;
    pos_ += 6;
    open_.push_back(pos_ + length);
    return IO_OK;
}

IOResult ChunkReader::Read(void* buf, unsigned long bytes, unsigned long* read) {
    const size_t available = open_.empty() ? 0 : open_.back() - pos_;
    const size_t n = bytes < available ? bytes : available;
    if (n) std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    if (read) *read = static_cast<unsigned long>(n);
    return n == bytes ? IO_OK : IO_ERROR;
}

IOResult ChunkReader::CloseChunk() {
    if (open_.empty()) return IO_ERROR;
    // Jumps to the end whatever was read, so a caller may skip a chunk it does not know.
    pos_ = open_.back();
    open_.pop_back();
    return IO_OK;
}
