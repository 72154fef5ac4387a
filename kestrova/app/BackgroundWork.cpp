#include "kestrova/app/BackgroundWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QScopeGuard>

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <exception>
#include <memory>
#include <new>
#include <system_error>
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
        rethrowForTheWindow(failure);
}

// A failed allocation, or a thread the system could not start, comes back as the core's own error
// ("Mémoire insuffisante"): the window's handlers then end the work with their usual clean-up.
void BackgroundWork::rethrowForTheWindow(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        throw platform::Error(platform::errortext::outOfMemory());
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::resource_unavailable_try_again)
            throw platform::Error(platform::errortext::outOfMemory());
        throw;
    }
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
