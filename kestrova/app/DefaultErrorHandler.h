#pragma once

#include <QString>

class QWidget;

namespace kestrova::app {

// The text an error box shows: the message with a full stop added when its last character has a
// higher code than the full stop.
QString withFullStop(const QString& message);

// The one default error handler: shows the exception being handled in an error box with the
// application's title. Call it only from inside a catch block.
void showCurrentException(QWidget* parent);

// Runs an event handler to its end or to its first exception, which the default handler shows:
// no exception ever reaches Qt's event loop.
template <typename Handler> void guarded(QWidget* parent, Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        showCurrentException(parent);
    }
}

} // namespace kestrova::app
