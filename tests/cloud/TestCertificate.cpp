/*
 * Makes a short-lived self-signed certificate with an elliptic-curve key by running openssl once,
 * and returns the paths of the two files. The paths follow from folder and name alone, so a second
 * call with the same pair writes to the same files.
 */
#include "TestCertificate.h"

#include "TestFiles.h"

#include <QDir>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

TestCertificate TestCertificate::make(const QString& folder, const QString& name,
                                      const QString& subjectAltName) {
    const QDir dir(folder);
    TestCertificate certificate{dir.filePath(name + u".pem"_s), dir.filePath(name + u".key"_s)};
    // -nodes leaves the key without a passphrase, so a server can load it unattended.
    const ProcessResult result =
        run(QStringLiteral(KESTROVA_OPENSSL),
            {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
             u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
             u"/CN="_s + name, u"-addext"_s, u"subjectAltName="_s + subjectAltName, u"-keyout"_s,
             certificate.keyFile, u"-out"_s, certificate.certificateFile});
    if (result.exitCode != 0)
        throw std::runtime_error("openssl: " + result.output.toStdString());
    return certificate;
}

} // namespace kestrova::testing
