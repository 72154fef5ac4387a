#pragma once

#include <QString>

#include <exception>
#include <string>

namespace kestrova::platform {

// The one exception type of the core: it carries the French message shown to the user.
class Error : public std::exception {
public:
    explicit Error(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

} // namespace kestrova::platform
