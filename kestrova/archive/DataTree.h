#pragma once

#include <QString>
#include <QStringList>

namespace kestrova::archive::datatree {

// The four data folders, in the order a backup copies them.
inline QStringList folders() {
    return {QStringLiteral("Logs"), QStringLiteral("Transfert"), QStringLiteral("Patients"),
            QStringLiteral("Mvmtn")};
}

// The settings files saved at the archive's root, in the order a backup appends them.
inline QStringList settingsFiles() {
    return {QStringLiteral("destinataire.inf"), QStringLiteral("index.inf"),
            QStringLiteral("patient.inf"), QStringLiteral("utilisateur.inf")};
}

// What a restore may write: inside the four data folders (or one of them, for a folder entry) and
// the four settings files, names compared ignoring letter case; relative is an entry's path, "/"
// between its parts. Nothing else of the base folder: not the program, the account file, the
// status file, the backups or the local settings.
bool holds(const QString& relative, bool isFolder);
// Whether the path lies inside one of the four data folders.
bool inDataFolder(const QString& relative);

// The staging folder of a backup, in the base folder.
inline QString stagingFolder() {
    return QStringLiteral("tempdata");
}

// The temporary folder of an online restore, in the base folder.
inline QString onlineTempFolder() {
    return QStringLiteral("tempbck");
}

} // namespace kestrova::archive::datatree
