#pragma once

#include "tavrel/GENINFFONT.h"

#include <QByteArray>
#include <QString>

namespace tavrel {

// The record file "ValFt.inf", bound to one path. Failures throw Failure with the run-time's French
// input/output messages.
class RecordFile {
public:
    static constexpr char16_t name[] = u"ValFt.inf";

    RecordFile() = default;
    explicit RecordFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const noexcept { return m_path; }

    // The first record of the existing file, opened for reading and writing as the run-time opens
    // record files: "Fichier non trouvé" when it is missing, "Accès refusé" when it cannot be
    // opened so, "Lecture au-delà de la fin du fichier" when it is shorter than one record. Later
    // records are never read.
    GENINFFONT readFirst() const;

    // Makes the file hold exactly this one record, or throws "Accès refusé" when the file may not
    // be written. The record goes into a temporary file beside the old one, which is then renamed
    // over it, so that a failure leaves the old file whole. Where no such file may be made or
    // renamed, the file is rewritten in place, as any program would write it.
    void rewrite(const GENINFFONT& record) const;

private:
    // False, with nothing changed, when the temporary file cannot be made or renamed.
    bool rewriteAtomically(const QByteArray& bytes) const;
    void rewriteInPlace(const QByteArray& bytes) const;

    QString m_path;
};

} // namespace tavrel
