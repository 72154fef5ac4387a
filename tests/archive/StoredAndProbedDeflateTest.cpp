/*
 * Checks the two choices for a piece of Deflate data: wrapping it unchanged in stored blocks, or
 * compressing it when the probe finds that worthwhile. The stored output is read back with zlib
 * through inflateRaw, which accepts only a complete stream, so a piece written as not last must be
 * joined to a final one first. The probe is run over a table of generated data, from text to noise
 * and mixtures of both.
 */
#include "kestrova/archive/CompressionProbe.h"
#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/archive/StoredDeflate.h"

#include "TestFiles.h"
#include "ZipCheckers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kestrova::archive::Buffer;
using kestrova::archive::CompressionProbe;
using kestrova::archive::storedSize;
using kestrova::archive::writeStored;
using kestrova::testing::inflateRaw;
using kestrova::testing::randomBytes;

namespace {

constexpr qsizetype KiB = 1024;

// Compares the size written with what storedSize announced on each call, so the tests that use
// this helper also check that the two agree. The bytes are copied out because the buffer is local.
QByteArray stored(const QByteArray& data, bool last) {
    Buffer out;
    const std::size_t size = writeStored(data.constData(), std::size_t(data.size()), last, out, 0);
    EXPECT_EQ(size, storedSize(std::size_t(data.size()), last));
    return QByteArray(out.data(), qsizetype(size));
}

// Words, names and numbers: text that compresses as a practice's letters do.
QByteArray text(qsizetype size) {
    static const char* const words[] = {"patient ",    "Dupont ",       "ordonnance ", "le ",
                                        "12/03/2024 ", "consultation ", "de ",         "rappel ",
                                        "Martin ",     "1250 "};
    QByteArray out;
    // The fixed start value gives the same text on every run.
    quint32 state = 7;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        // The word is picked from the upper bits, since the low bits of such a generator repeat
        // after a few steps.
        out += words[(state >> 16) % 10];
    }
    return out.left(size);
}

// A photo's header (markers, tables, zeros), then its data, which does not compress.
QByteArray jpegLike(qsizetype size) {
    // The header takes 4 + 600 + 400 = 1004 bytes, so size must be at least that. At 300 KiB,
    // 306196 bytes of noise follow it.
    QByteArray header("\xFF\xD8\xFF\xE1", 4);
    header += QByteArray(600, '\0') + text(400);
    return header + randomBytes(size - header.size());
}

} // namespace

TEST(StoredDeflate, InflatesToTheBytesWhateverTheSize) {
    // A stored block holds at most 65535 bytes, because its length field has 16 bits. 65536 bytes
    // thus need a second block, and 200 KiB + 3, or 204803 bytes, need four. Size 0 still needs a
    // block to end the stream.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(65534), qsizetype(65535),
                                 qsizetype(65536), 200 * KiB + 3}) {
        const QByteArray data = randomBytes(size);
        EXPECT_EQ(inflateRaw(stored(data, true), size), data) << size;
    }
}

// A block that is not the last ends on a byte boundary and leaves the stream open for the next.
TEST(StoredDeflate, PiecesNotLastJoinTheNextIntoOneStream) {
    const QByteArray first = randomBytes(70000);
    const QByteArray second = randomBytes(100);
    // 70000 bytes already span two blocks. The empty piece in the middle adds no byte, and the
    // last piece closes the stream.
    EXPECT_EQ(inflateRaw(stored(first, false) + stored({}, false) + stored(second, true),
                         first.size() + second.size()),
              first + second);
    EXPECT_TRUE(stored({}, false).isEmpty());
}

struct ProbeCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    QByteArray data;
    bool worthCompressing;
};

class CompressionProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(CompressionProbeTest, TellsWhetherDeflateWouldShrinkThePiece) {
    CompressionProbe probe;
    const QByteArray& data = GetParam().data;
    EXPECT_EQ(probe.worthCompressing(data.constData(), std::size_t(data.size())),
              GetParam().worthCompressing);
}

// The mixtures put compressible text at the start, the middle or the end of noise, so a probe that
// looked in one place would miss some of them. In the last case 2 KiB of zeros out of 1026 KiB can
// save about 0.2 percent, too little to count.
std::vector<ProbeCase> probeCases() {
    constexpr qsizetype MiB = 1024 * KiB;
    return {
        {"Text", text(200 * KiB), true},
        {"TextBlock", text(MiB), true},
        {"Random", randomBytes(MiB), false},
        {"JpegLike", jpegLike(300 * KiB), false},
        {"JpegLikeBlock", jpegLike(MiB), false},
        // Below the probe's minimum: compressed whole, the output kept only if smaller.
        {"SmallRandom", randomBytes(60 * KiB), true},
        {"CompressesAtItsStartOnly", text(100 * KiB) + randomBytes(100 * KiB), true},
        {"CompressesInItsMiddleOnly",
         randomBytes(100 * KiB) + text(100 * KiB) + randomBytes(100 * KiB + 1), true},
        {"CompressesAtItsEndOnly", randomBytes(300 * KiB) + text(200 * KiB), true},
        // A header that saves less than the margin of the whole.
        {"SmallHeaderThenRandom", QByteArray(2 * KiB, '\0') + randomBytes(MiB), false},
    };
}

INSTANTIATE_TEST_SUITE_P(Pieces, CompressionProbeTest, ::testing::ValuesIn(probeCases()),
                         [](const auto& info) { return std::string(info.param.label); });
