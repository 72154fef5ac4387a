/*
 * Puts archives and Deflate streams before programs other than our own writer and turns their
 * answers into values a test can compare. Two functions start a process and judge by its exit
 * code, and the third calls zlib directly.
 */
#include "ZipCheckers.h"

#include "TestFiles.h"

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

PythonZipReport pythonZipCheck(const QString& archive) {
    // The verdict comes first, then one name per line. Names are written as UTF-8 bytes, so the
    // locale of the Python process cannot alter them.
    const QString script = uR"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    sys.stdout.buffer.write(("BAD:%s\n" % bad if bad else "GOOD\n").encode())
    for n in z.namelist():
        sys.stdout.buffer.write((n + "\n").encode("utf-8"))
)"_s;
    const ProcessResult result = run(u"python3"_s, {u"-c"_s, script, archive});
    PythonZipReport report;
    report.output = result.output;
    QStringList lines = result.output.split(u'\n', Qt::SkipEmptyParts);
    report.ok = result.exitCode == 0 && !lines.isEmpty() && lines.first() == u"GOOD"_s;
    if (report.ok) {
        lines.removeFirst();
        report.names = lines;
    }
    return report;
}

bool unzipTest(const QString& archive, QString* output) {
    const ProcessResult result = run(u"unzip"_s, {u"-tq"_s, archive});
    if (output)
        *output = result.output;
    return result.exitCode == 0;
}

QByteArray inflateRaw(const QByteArray& compressed, qsizetype expectedSize) {
    z_stream stream{};
    // Negative window bits tell zlib to expect raw Deflate, with no zlib header or checksum around
    // it.
    inflateInit2(&stream, -15);
    // The spare byte exposes a stream that yields more than expected: the result is then longer or
    // incomplete instead of looking right.
    QByteArray out(expectedSize + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    // Both conditions are needed: the final block was reached, and no input is left behind it.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    out.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    return whole ? out : QByteArray("<not one complete raw deflate stream>");
}

} // namespace kestrova::testing
