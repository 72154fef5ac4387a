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

// The French text of the exception being handled (call it only from inside a catch block): an
// Error's message, "Mémoire insuffisante" for a failed allocation or a thread the system could not
// start, the text of any other.
QString currentFailureText();

} // namespace kestrova::platform
