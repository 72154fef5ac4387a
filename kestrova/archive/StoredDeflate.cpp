/*
 * Wraps bytes in uncompressed Deflate blocks. storedSize works out the exact length first, and
 * writeStored reserves that much once and then fills it block by block.
 */
#include "kestrova/archive/StoredDeflate.h"

#include "kestrova/archive/DeflatePiece.h"

#include <algorithm>
#include <cstring>

namespace kestrova::archive {

namespace {

// RFC 1951, 3.2.4: LEN is 16 bits; the header is BFINAL and BTYPE 00 padded to a byte, LEN, NLEN.
constexpr std::size_t MaxStoredBlock = 65535;
constexpr std::size_t StoredHeaderSize = 5;

} // namespace

std::size_t storedSize(std::size_t size, bool last) {
    // Rounds up: 65,535 bytes take one block, 65,536 take two and so 65,546 bytes in all.
    std::size_t blocks = (size + MaxStoredBlock - 1) / MaxStoredBlock;
    if (blocks == 0 && last)
        blocks = 1;
    return size + blocks * StoredHeaderSize;
}

std::size_t writeStored(const char* data, std::size_t size, bool last, Buffer& out,
                        std::size_t outAt) {
    const std::size_t total = storedSize(size, last);
    if (total == 0)
        return 0;
    out.reserve(outAt + total, outAt);
    // Taken after reserve, which may move the buffer.
    char* at = out.data() + outAt;
    std::size_t done = 0;
    // The test stands at the end so that an empty last piece still gets its header, which closes
    // the stream.
    for (;;) {
        const std::size_t length = std::min(size - done, MaxStoredBlock);
        const bool final = last && done + length == size;
        at[0] = char(final ? 1 : 0);
        at[1] = char(length & 0xFF);
        at[2] = char(length >> 8);
        // NLEN is the complement of LEN; a decoder rejects the block when the two disagree.
        at[3] = char(~length & 0xFF);
        at[4] = char((~length >> 8) & 0xFF);
        std::memcpy(at + StoredHeaderSize, data + done, length);
        at += StoredHeaderSize + length;
        done += length;
        if (done == size)
            return total;
    }
}

} // namespace kestrova::archive
