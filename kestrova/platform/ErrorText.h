#pragma once

#include <QString>

// The French texts of the platform's errors, in one place.
namespace kestrova::platform::errortext {

QString folderNotFound();
// The system's reason for a failed file operation, as the French system words it.
QString reason(int errorNumber);
QString openFailed(const QString& path, int errorNumber);
QString createFailed(const QString& path, int errorNumber);
QString readFailed(const QString& path, int errorNumber);
QString writeFailed(const QString& path, int errorNumber);
QString folderCreateFailed(const QString& path, int errorNumber);

// The ZIP reader's structure errors.
QString zipLocalHeaderInvalid();
QString zipCentralHeaderInvalid();
QString zipReadError();

} // namespace kestrova::platform::errortext
