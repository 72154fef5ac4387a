#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ctime>
#include <map>
#include <ostream>

namespace kestrova::testing {

// Writes bytes to path, creating its folders; sets the last-write time when one is given.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& lastWrite = {});
QByteArray readFile(const QString& path);
// Every file below root (hidden ones too, links not followed into) with its bytes, by path
// relative to root; the backup folder left out.
std::map<QString, QByteArray> dataOf(const QString& root);
// Every file and folder below root (hidden ones too), by path relative to root, sorted.
QStringList treeOf(const QString& root);
// Bytes that look random, the same for the same size.
QByteArray randomBytes(qsizetype size);

struct ProcessResult {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs a program to its end (two minutes at most) and returns what it said.
ProcessResult run(const QString& program, const QStringList& arguments,
                  const QString& workingFolder = {});

// The moment of a local date and time, as the system clock would read it.
std::time_t localMoment(int year, int month, int day, int hour, int minute, int second);

// Sets the C library's locale for one test and puts the previous one back afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_previous;
    bool m_ok;
};

} // namespace kestrova::testing

// GoogleTest prints texts in failure messages through this instead of as raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
