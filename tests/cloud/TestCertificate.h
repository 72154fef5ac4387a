#pragma once

#include <QString>

namespace kestrova::testing {

// A self-signed certificate and its key, made by openssl for one test run.
struct TestCertificate {
    QString certificateFile;
    QString keyFile;

    // Writes name.pem and name.key into folder; subjectAltName as openssl spells it
    // ("IP:127.0.0.1", "DNS:localhost"). Throws std::runtime_error when openssl fails.
    static TestCertificate make(const QString& folder, const QString& name,
                                const QString& subjectAltName);
};

} // namespace kestrova::testing
