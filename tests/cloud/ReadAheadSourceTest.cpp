#include "kestrova/cloud/ReadAheadSource.h"

#include "kestrova/platform/Error.h"

#include "TestFiles.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::ReadAheadSource;
using kestrova::cloud::UploadSource;

namespace {

// Bytes in memory that tell which threads read them and what was settled, and fail from a given
// offset on.
class RecordingSource final : public UploadSource {
public:
    explicit RecordingSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    qint64 size() const override { return m_bytes.size(); }
    qint64 read(qint64 offset, char* buffer, qint64 length) override {
        {
            const std::lock_guard lock(m_mutex);
            m_readers.insert(std::this_thread::get_id());
        }
        if (offset + length > m_failFrom)
            throw kestrova::platform::Error(u"unreadable"_s);
        const qint64 n = std::clamp<qint64>(m_bytes.size() - offset, 0, length);
        std::memcpy(buffer, m_bytes.constData() + offset, size_t(n));
        return n;
    }
    void settle(qint64 offset) override { m_settled = offset; }

    std::atomic<qint64> m_failFrom = std::numeric_limits<qint64>::max();
    std::atomic<qint64> m_settled = -1;
    std::mutex m_mutex;
    std::set<std::thread::id> m_readers;

private:
    QByteArray m_bytes;
};

QByteArray readAt(UploadSource& source, qint64 offset, qint64 length) {
    QByteArray bytes(length, '\0');
    bytes.truncate(source.read(offset, bytes.data(), length));
    return bytes;
}

} // namespace

// In order, in pieces of any size, or going back as a retry does: the bytes of the inner source,
// read by one thread that is not the reader's, through a buffer smaller than the source.
TEST(ReadAheadSource, GivesTheInnerSourcesBytesWhereverItIsRead) {
    const QByteArray bytes = kestrova::testing::randomBytes(300000);
    RecordingSource inner(bytes);
    {
        ReadAheadSource ahead(inner, 16 * 1024);
        EXPECT_EQ(ahead.size(), bytes.size());
        QRandomGenerator random(7);
        qint64 offset = 0;
        for (int i = 0; i < 400; ++i) {
            if (i % 50 == 49)
                offset = random.bounded(qint64(bytes.size()) + 1); // a retry goes back or on
            const qint64 length = random.bounded(40000) + 1;
            const QByteArray got = readAt(ahead, offset, length);
            ASSERT_EQ(got, bytes.mid(offset, length)) << offset << " " << length;
            offset = std::min<qint64>(offset + got.size(), bytes.size());
        }
        EXPECT_EQ(readAt(ahead, bytes.size(), 10), QByteArray());
    }
    EXPECT_EQ(inner.m_readers.size(), 1u);
    EXPECT_EQ(inner.m_readers.count(std::this_thread::get_id()), 0u);
}

// The inner source's failure comes with the read that reaches it, not before; a read that goes
// back before it reads again.
TEST(ReadAheadSource, AFailureIsThrownByTheReadThatReachesIt) {
    const QByteArray bytes = kestrova::testing::randomBytes(100000);
    RecordingSource inner(bytes);
    inner.m_failFrom = 70000;
    ReadAheadSource ahead(inner, 8 * 1024);
    EXPECT_EQ(readAt(ahead, 0, 60000), bytes.left(60000));
    EXPECT_THROW(readAt(ahead, 60000, 20000), kestrova::platform::Error);
    EXPECT_THROW(readAt(ahead, 60000, 20000), kestrova::platform::Error);
    inner.m_failFrom = std::numeric_limits<qint64>::max();
    EXPECT_EQ(readAt(ahead, 50000, 50000), bytes.mid(50000));
}

// What is settled reaches the inner source, at the latest when the read-ahead ends, and never
// goes back, even once the thread has handed it on.
TEST(ReadAheadSource, HandsTheSettledOffsetToTheInnerSource) {
    RecordingSource inner(kestrova::testing::randomBytes(50000));
    {
        ReadAheadSource ahead(inner, 4096);
        readAt(ahead, 0, 30000);
        ahead.settle(20000);
        for (int waited = 0; inner.m_settled != 20000 && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ahead.settle(10000);
    }
    EXPECT_EQ(inner.m_settled, 20000);
}
