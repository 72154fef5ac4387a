/*
 * Helpers that build a test's files, read folders back in a form that compares directly, and make
 * repeatable inputs such as bytes, moments and locales. File helpers throw std::runtime_error when
 * a file cannot be opened, so a broken setup ends the test early rather than passing for an empty
 * file.
 */
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <clocale>
#include <stdexcept>

namespace kestrova::testing {

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& lastWrite) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    // Bytes still buffered would reach the file after the time was set and move its modification
    // time again, so they go out first.
    file.flush();
    if (lastWrite.isValid())
        file.setFileTime(lastWrite, QFileDevice::FileModificationTime);
    file.close();
}

std::map<QString, QByteArray> dataOf(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Only a backup folder directly below root is left out: "backup/a" is skipped,
        // "x/backup/a" is kept.
        if (!relative.startsWith(QStringLiteral("backup/")))
            files[relative] = readFile(path);
    }
    return files;
}

QStringList treeOf(const QString& root) {
    QStringList items;
    // On Unix, QDir::System adds broken links, FIFOs and sockets, which dataOf does not ask for.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(QDir(root).relativeFilePath(it.next()));
    items.sort();
    return items;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The size is the seed, so equal sizes give equal bytes; two different contents need different
    // sizes.
    QRandomGenerator generator{quint32(size)};
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

std::time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
    struct tm parts {};
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. The -1
    // in tm_isdst lets mktime work out whether summer time applies.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

namespace {

// Sets the C library's locale by its POSIX name ("fr_FR.UTF-8"). The Windows C library knows the
// same locale without the code set ("fr_FR"), and UTF-8 is not one of its code sets.
bool setLocale(const char* name) {
    if (std::setlocale(LC_ALL, name) != nullptr)
        return true;
#ifdef _WIN32
    QByteArray bare(name);
    if (bare.endsWith(".UTF-8")) {
        bare.chop(6);
        return std::setlocale(LC_ALL, bare.constData()) != nullptr;
    }
#endif
    return false;
}

} // namespace

// The previous name is read before the change because m_previous is declared before m_ok. It is
// copied into a QByteArray since a later setlocale may overwrite the returned string.
ScopedLocale::ScopedLocale(const char* name)
    : m_previous(std::setlocale(LC_ALL, nullptr)), m_ok(setLocale(name)) {}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, m_previous.constData());
}

} // namespace kestrova::testing
