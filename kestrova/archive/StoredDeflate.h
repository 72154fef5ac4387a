#pragma once

#include <cstddef>

namespace kestrova::archive {

class Buffer;

// Deflate's stored blocks (RFC 1951, 3.2.4): the bytes as they are behind a 5-byte header per block
// of at most 65,535 bytes, for data that Deflate would not shrink. The blocks start and end on a
// byte boundary, so they follow a sync-flushed block and a block after them needs no flush.

// The bytes that size bytes of data take as stored blocks (an empty last piece takes one block).
std::size_t storedSize(std::size_t size, bool last);
// Writes the data as stored blocks into out from outAt on (growing it when needed), the last one
// marked final when last; returns the bytes written.
std::size_t writeStored(const char* data, std::size_t size, bool last, Buffer& out,
                        std::size_t outAt);

} // namespace kestrova::archive
