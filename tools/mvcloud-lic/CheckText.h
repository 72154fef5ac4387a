#pragma once

#include "kestrova/cloud/BackupCheck.h"

#include <QString>

#include <optional>

namespace kestrova::tools {

// The result of a check in one line of each language.
struct CheckLine {
    QString french;
    QString english;
};

// Where the backup checked lies.
enum class CheckPlace { Online, Local };

// What a check says of a backup that holds data and reads through.
struct CheckedFigures {
    CheckPlace place = CheckPlace::Online;
    QString name;
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 days = 0; // whole days since the archive was stored
};

// "Sauvegarde en ligne « NAME » vérifiée : 1 234 fichiers, 812 Mo, faite il y a 5 jours".
CheckLine checkedLine(const CheckedFigures& figures);
// The same backup checked but older than maxAge days: newest says it is the last one online.
CheckLine tooOldLine(const CheckedFigures& figures, qint64 maxAge, bool newest);
// What failed: "Sauvegarde en ligne « NAME » non vérifiée : " and the reason.
CheckLine failedLine(CheckPlace place, const QString& name, const CheckLine& reason);
// The reason of a failed reading of the pair.
CheckLine failureReason(const cloud::BackupCheck& check);
CheckLine emptyReason();
// files against the count and date of the last successful check of the same kind.
CheckLine shrunkReason(qint64 files, qint64 previousFiles, const QString& previousDate);
CheckLine accountRefusedReason();
CheckLine requestFailedReason(const QString& message);

// Whether the French line of a log entry about name tells a successful check of that kind.
bool tellsChecked(const QString& french, const QString& name, CheckPlace place);

// A whole number as the French locale writes it ("1 234"), and a size in Mo ("812 Mo", "1,5 Mo").
QString frenchNumber(qint64 number);
QString frenchMegabytes(qint64 bytes);

} // namespace kestrova::tools
