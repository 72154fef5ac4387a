#pragma once

#include <QString>

// The French texts of the platform's errors, in one place.
namespace kestrova::platform::errortext {

QString folderNotFound();

// The system's reason for a failed file operation, as the French system words it. systemError,
// here and below, is the system's code: errno on POSIX, GetLastError()'s value on Windows.
QString reason(int systemError);
// The code the system left for the calling thread's last failed call, for a failure that a
// library reported without its code (errno on POSIX, GetLastError() on Windows).
int lastSystemError();
// Codes for causes the program finds itself, in the system's numbering.
namespace cause {
int nameTooLong();
int fileTooLarge();
int fileInUse(); // another program changes it under us
} // namespace cause

QString openFailed(const QString& path, int systemError);
QString createFailed(const QString& path, int systemError);
QString readFailed(const QString& path, int systemError);
QString writeFailed(const QString& path, int systemError);
QString folderCreateFailed(const QString& path, int systemError);
QString moveFailed(const QString& path, int systemError);
// A text that should hold a whole number: "'%s' n'est pas une valeur entière correcte".
QString notAWholeNumber(const QString& text);
// Memory could not be had (an allocation, a zlib stream).
QString outOfMemory();

// The ZIP reader's structure errors.
QString zipLocalHeaderInvalid();
QString zipCentralHeaderInvalid();
QString zipReadError();

} // namespace kestrova::platform::errortext
