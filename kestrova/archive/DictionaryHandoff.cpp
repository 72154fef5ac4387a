/*
 * Passes one byte array between two threads: take blocks until give has filled the optional, and
 * an empty array counts as given too.
 */
#include "kestrova/archive/DictionaryHandoff.h"

namespace kestrova::archive {

void DictionaryHandoff::give(QByteArray dictionary) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_dictionary)
            return;
        m_dictionary = std::move(dictionary);
    }
    m_given.notify_all();
}

QByteArray DictionaryHandoff::take() {
    std::unique_lock lock(m_mutex);
    m_given.wait(lock, [&] { return m_dictionary.has_value(); });
    return *m_dictionary;
}

} // namespace kestrova::archive
