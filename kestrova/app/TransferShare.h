#pragma once

#include "kestrova/app/BackgroundWork.h"

#include <QString>

class QLabel;

namespace kestrova::cloud {
class CloudRequests;
}

namespace kestrova::app {

// While it lives, a status label shows a text followed by the share of the current transfer
// ("... 42 %"); the label's text before it comes back at its end. Made and ended on the window's
// thread; the transfers it follows run on the worker.
class TransferShare {
public:
    TransferShare(const BackgroundWork& work, cloud::CloudRequests& requests, QLabel& label,
                  const QString& text);
    ~TransferShare();
    TransferShare(const TransferShare&) = delete;
    TransferShare& operator=(const TransferShare&) = delete;

private:
    cloud::CloudRequests& m_requests;
    QLabel& m_label;
    QString m_before;
    LatestValue m_percent;
};

// The position between from and to that done bytes of total stand for; from when there is
// nothing to do.
int shareBetween(int from, int to, qint64 done, qint64 total);

} // namespace kestrova::app
