/*
 * Links the progress reports of the requests to a label: each report becomes a percentage, which
 * m_percent passes on to the label.
 */
#include "kestrova/app/TransferShare.h"

#include "kestrova/cloud/CloudRequests.h"

#include <QLabel>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

TransferShare::TransferShare(const BackgroundWork& work, cloud::CloudRequests& requests,
                             QLabel& label, const QString& text)
    : m_requests(requests), m_label(label), m_before(label.text()),
      m_percent(work, [&label, text](int percent) {
          label.setText(text + u' ' + QString::number(percent) + u" %"_s);
      }) {
    // The old text was already saved in the initialiser list.
    m_label.setText(text);
    m_requests.setTransferProgress([this](qint64 done, qint64 total) {
        if (total > 0)
            m_percent.set(shareBetween(0, 100, done, total));
    });
}

TransferShare::~TransferShare() {
    // The callback holds this, so it goes before the members do.
    m_requests.setTransferProgress({});
    m_label.setText(m_before);
}

int shareBetween(int from, int to, qint64 done, qint64 total) {
    if (total <= 0)
        return from;
    const qint64 clamped = std::clamp<qint64>(done, 0, total);
    // Multiplying before dividing keeps the fraction: from 50 to 100, 1 of 4 gives 62.
    return from + int(qint64(to - from) * clamped / total);
}

} // namespace kestrova::app
