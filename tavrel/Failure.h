#pragma once

#include <QString>

#include <stdexcept>

namespace tavrel {

// A failed conversion or file operation; its French message is what the error dialog shows.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace tavrel
