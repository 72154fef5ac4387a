// mvcloud-lic: writes "mvcloud.lic", the cloud account file of Kestrova, into a folder, and
// the key that encrypts its online backups.

#include "ConsoleOutput.h"
#include "MvcloudLic.h"
#include "TokenInput.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    using kestrova::tools::writeConsoleLine;
    const kestrova::tools::Console console{
        &kestrova::tools::readInputLine,
        [](const QString& text) { writeConsoleLine(stdout, text); },
        [](const QString& text) {
            writeConsoleLine(stderr, text);
        }};
    // The service's production addresses, the system's authorities.
    return kestrova::tools::runMvcloudLic(application.arguments().mid(1),
                                          kestrova::cloud::ServiceSettings(), console);
}
