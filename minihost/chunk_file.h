// minihost: the chunked streams of the host's scene file. A chunk is a 16-bit id, a
// 32-bit length of what follows and that many bytes; chunks nest inside chunks.
// Little-endian throughout. Depends on the host SDK's stream classes.
#pragma once

#include <string>
#include <vector>

#include "hostsdk/core/reference.h"

class ChunkWriter final : public ISave {
public:
    void BeginChunk(unsigned short id) override;
    void EndChunk() override;
    IOResult Write(const void* buf, unsigned long bytes, unsigned long* written) override;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::vector<size_t> open_;  // offsets of the length fields of the open chunks
};

class ChunkReader final : public ILoad {
public:
    ChunkReader(const char* data, size_t size) : data_(data), pos_(0), end_(size) {}
    IOResult OpenChunk() override;
    unsigned short CurChunkID() override { return id_; }
    IOResult Read(void* buf, unsigned long bytes, unsigned long* read) override;
    IOResult CloseChunk() override;
    // Offset of the next byte to read, and of the end of the open chunk.
    size_t position() const { return pos_; }
    size_t chunk_end() const { return level_end(); }

private:
    size_t level_end() const { return open_.empty() ? end_ : open_.back(); }
    const char* data_;
    size_t pos_, end_;
    unsigned short id_ = 0;
    std::vector<size_t> open_;  // ends of the open chunks
};
