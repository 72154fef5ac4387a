// The window's long work on its worker thread: what it throws, and what becomes of its reports.
#include "kestrova/app/BackgroundWork.h"
#include "kestrova/platform/Error.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using kestrova::app::BackgroundWork;
using namespace std::chrono_literals;

TEST(BackgroundWork, WhateverTheWorkThrowsIsThrownToTheCaller) {
    const BackgroundWork work;
    EXPECT_THROW(work.run([] { throw 42; }), int);
    try {
        work.run([] { throw std::bad_alloc(); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Mémoire insuffisante"));
    }
    EXPECT_EQ(work.call([] { return 7; }), 7);
}

// The application's end ends every event loop, the run's own among them: a report the work
// queues afterwards must die with its run, never reach the objects of a run that has returned.
TEST(BackgroundWork, AReportStillQueuedWhenItsRunEndsNeverRuns) {
    const BackgroundWork work;
    std::atomic<bool> loopsEnded = false;
    bool reportRan = false;
    bool runReturned = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QCoreApplication::exit(0);
            loopsEnded = true;
        });
        work.run([&] {
            for (int i = 0; i < 1000 && !loopsEnded; ++i)
                std::this_thread::sleep_for(10ms);
            work.post([&] { reportRan = true; });
        });
        runReturned = true;
    });
    QCoreApplication::exec();
    QCoreApplication::processEvents();

    ASSERT_TRUE(loopsEnded);
    EXPECT_TRUE(runReturned);
    EXPECT_FALSE(reportRan);
}

TEST(BackgroundWork, ReportsArriveInOrderBeforeTheRunReturns) {
    const BackgroundWork work;
    std::vector<int> seen;
    work.run([&] {
        for (int i = 0; i < 100; ++i)
            work.post([&seen, i] { seen.push_back(i); });
    });
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[std::size_t(i)], i);
}
