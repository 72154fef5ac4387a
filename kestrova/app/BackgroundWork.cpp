#include "kestrova/app/BackgroundWork.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

namespace kestrova::app {

void BackgroundWork::run(const std::function<void()>& work) const {
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after every report of the work, so the loop ends once they are delivered.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void BackgroundWork::post(std::function<void()> update) const {
    QMetaObject::invokeMethod(m_context, std::move(update), Qt::QueuedConnection);
}

void LatestValue::set(int value) {
    if (value == m_sent)
        return;
    m_sent = value;
    m_value.store(value);
    if (m_queued.exchange(true))
        return; // the call already queued will take this value
    m_work.post([this] {
        m_queued.store(false);
        m_apply(m_value.load());
    });
}

} // namespace kestrova::app
