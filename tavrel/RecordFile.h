#pragma once

#include "tavrel/GENINFFONT.h"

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

    // Makes the file hold exactly this one record. The record goes into a temporary file beside the
    // old one, which is then renamed over it: a failure leaves the old file whole.
    void rewrite(const GENINFFONT& record) const;

private:
    QString m_path;
};

} // namespace tavrel
