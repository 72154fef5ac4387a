#include "tavrel/RecordFile.h"

#include "tavrel/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace tavrel {

namespace {

Failure fileNotFound() {
    return Failure(u"Fichier non trouvé"_s);
}
Failure accessDenied() {
    return Failure(u"Accès refusé"_s);
}
Failure readPastEnd() {
    return Failure(u"Lecture au-delà de la fin du fichier"_s);
}
Failure readError() {
    return Failure(u"Erreur de lecture sur le disque"_s);
}
Failure writeError() {
    return Failure(u"Erreur d'écriture sur le disque"_s);
}

} // namespace

GENINFFONT RecordFile::readFirst() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw QFileInfo::exists(m_path) ? accessDenied() : fileNotFound();
    const QByteArray bytes = file.read(GENINFFONT::size);
    if (file.error() != QFileDevice::NoError)
        throw readError();
    if (bytes.size() < GENINFFONT::size)
        throw readPastEnd();
    return GENINFFONT::fromBytes(bytes);
}

void RecordFile::rewrite(const GENINFFONT& record) const {
    QSaveFile file(m_path);
    // Opening refuses a file that may not be written and a folder where no file may be created.
    // Unbuffered, so that a short write shows in what write() returns: a buffered one failing in
    // the flush inside commit() went unnoticed (Qt 6.4) and the short file replaced the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw accessDenied();
    const QByteArray bytes = record.toBytes();
    if (file.write(bytes) != bytes.size())
        throw writeError();
    if (!file.commit())
        throw file.error() == QFileDevice::RenameError ? accessDenied() : writeError();
}

} // namespace tavrel
