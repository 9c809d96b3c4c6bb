#pragma once
#include <cstddef>
#include <cstdint>

#include "data/FileStreamOps.h"

// A byte block read as a stream (the caller keeps the bytes alive).
struct MemoryStream {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t pos = 0;
    bool eof = false;
};

// The six operations through which media loaders read a source, whatever it is.
struct StreamReadOps {
    int64_t (*Tell)(void* source);
    int (*Seek)(void* source, int64_t offset, int origin);
    size_t (*Read)(void* buffer, size_t itemSize, size_t count, void* source);
    int (*Eof)(void* source);
    int (*IdleCheck)(void* source);
    int (*Close)(void* source);
};

// Over streams of the current g_FileStreamOps (source: a FileStream).
const StreamReadOps& File_StreamReadOps();
// Over a MemoryStream (source: a MemoryStream*); Close frees the record, not the data.
const StreamReadOps& Memory_StreamReadOps();
MemoryStream* MemoryStream_Create(const void* data, size_t size);
