#include "kestrova/app/BackgroundWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QScopeGuard>

#include <exception>
#include <memory>
#include <thread>

namespace kestrova::app {

void BackgroundWork::run(const std::function<void()>& work) const {
    if (m_keep)
        m_keep();
    QEventLoop loop;
    QObject context;
    m_runContext = &context;
    const auto ended = qScopeGuard([this] { m_runContext = nullptr; });
    // Made before the worker starts: its end is told without an allocation that could fail.
    auto quit = std::make_unique<QEvent>(QEvent::Quit);
    std::exception_ptr failure;
    std::thread worker([&]() noexcept {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after every report of the work, so the loop ends once they are delivered.
        QCoreApplication::postEvent(&loop, quit.release());
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

void BackgroundWork::post(std::function<void()> update) const {
    QMetaObject::invokeMethod(
        m_runContext,
        [this, update = std::move(update)] {
            update();
            if (m_keep)
                m_keep();
        },
        Qt::QueuedConnection);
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
