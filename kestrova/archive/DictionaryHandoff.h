#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace kestrova::archive {

// The 32 KiB that end a block of a large file, handed from the worker that read that block to the
// worker of the next, which primes its stream with them. The file is never read again for them: a
// file that changes meanwhile would otherwise give a dictionary other than the bytes the inflater
// will have before the block.
class DictionaryHandoff {
public:
    // The first call counts: a block gives its end once read, or nothing once it has failed, so
    // that the next block never waits for ever.
    void give(QByteArray dictionary);
    // Waits until the block before has given.
    QByteArray take();

private:
    std::mutex m_mutex;
    std::condition_variable m_given;
    std::optional<QByteArray> m_dictionary;
};

} // namespace kestrova::archive
