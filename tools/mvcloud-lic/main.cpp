// mvcloud-lic: writes "mvcloud.lic", the cloud account file of Kestrova, into a folder.

#include "MvcloudLic.h"
#include "TokenInput.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void say(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const kestrova::tools::Console console{&kestrova::tools::readInputLine,
                                           [](const QString& text) { say(stdout, text); },
                                           [](const QString& text) {
                                               say(stderr, text);
                                           }};
    // The service's production addresses, the system's authorities.
    return kestrova::tools::runMvcloudLic(application.arguments().mid(1),
                                          kestrova::cloud::ServiceSettings(), console);
}
