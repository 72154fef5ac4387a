#include "tavrel/RecordFile.h"

#include "tavrel/Failure.h"

#include <QByteArray>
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
    const QByteArray bytes = record.toBytes();
    if (!rewriteAtomically(bytes))
        rewriteInPlace(bytes);
}

bool RecordFile::rewriteAtomically(const QByteArray& bytes) const {
    QSaveFile file(m_path);
    // Unbuffered, so that a short write shows in what write() returns: a buffered one failing in
    // the flush inside commit() went unnoticed (Qt 6.4) and the short file replaced the old one.
    // Opening fails where no file may be made beside the record (a program folder that belongs
    // to the administrator), and for a record that may not be written or is a folder.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size())
        throw writeError();
    if (file.commit())
        return true;
    // A folder may let anybody make files but only their owners replace them.
    if (file.error() == QFileDevice::RenameError)
        return false;
    throw writeError();
}

void RecordFile::rewriteInPlace(const QByteArray& bytes) const {
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw accessDenied();
    if (file.write(bytes) != bytes.size())
        throw writeError();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw writeError();
}

} // namespace tavrel
