/*
 * Runs a storage service in a separate Python process and lets a test steer it and look into it.
 * The constructor makes the folders, settles the certificate, starts the process and takes two
 * ports from its greeting; the URLs and settings() are built from those, so that a client can be
 * pointed at it. Faults, limits and the record of requests go through command(), one JSON object
 * out and one back, where a refusal becomes an exception. What was stored is looked up beside that
 * channel, by shell lines run on the storage folder.
 */
#include "ServiceEmulator.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

QList<QByteArray> RecordedRequest::headerValues(QByteArrayView name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

// A header sent twice reads as empty here, just like one not sent; headerValues tells the two
// apart.
QByteArray RecordedRequest::header(QByteArrayView name) const {
    const QList<QByteArray> values = headerValues(name);
    return values.size() == 1 ? values.first() : QByteArray();
}

ServiceEmulator::ServiceEmulator() : ServiceEmulator(Options()) {}

ServiceEmulator::ServiceEmulator(Options options) : m_token(std::move(options.token)) {
    if (!m_folder.isValid())
        throw std::runtime_error("no temporary folder for the storage service");
    QDir(m_folder.path()).mkpath(u"storage"_s);
    QDir(m_folder.path()).mkpath(u"scratch"_s);
    QStringList arguments{u"--storage"_s, storage(), u"--token"_s, m_token};
    // A certificate given by the caller wins; the test host's authority is used only without one,
    // and the process then gets no --certificate or --key.
    m_servesTestAuthority = !options.certificate && ServiceProcess::onTestHost();
    if (m_servesTestAuthority) {
        m_certificate.certificateFile = ServiceProcess::testAuthority();
    } else {
        m_certificate = options.certificate ? *options.certificate
                                            : TestCertificate::make(m_folder.path(), u"127.0.0.1"_s,
                                                                    u"IP:127.0.0.1"_s);
        arguments << u"--certificate"_s << m_certificate.certificateFile << u"--key"_s
                  << m_certificate.keyFile;
    }
    m_process = std::make_unique<ServiceProcess>(
        QStringLiteral(KESTROVA_PYTHON), QStringLiteral(KESTROVA_SERVICE_SCRIPT), arguments);
    const QJsonObject& hello = m_process->hello();
    // toInt gives 0 for a missing or non-numeric port, so 0 can stand for a port that was not
    // told.
    m_port = quint16(hello.value("port"_L1).toInt());
    m_contentPort = quint16(hello.value("content_port"_L1).toInt());
    if (m_port == 0 || m_contentPort == 0)
        throw std::runtime_error("the storage service tells no port");
}

ServiceEmulator::~ServiceEmulator() {
    // The destructor's body runs before the members are destroyed, so the process is stopped while
    // m_folder still exists. After a test's own stop() this is a second call.
    stop();
}

QString ServiceEmulator::rpcUrl() const {
    return u"https://127.0.0.1:%1"_s.arg(m_port);
}

QString ServiceEmulator::contentUrl() const {
    return u"https://127.0.0.1:%1"_s.arg(m_contentPort);
}

QString ServiceEmulator::storage() const {
    return m_folder.filePath(u"storage"_s);
}

namespace {

// A shell line run on the emulator's side with the stored path as its $1.
ProcessResult onStorageSide(const QString& line, const QString& path) {
    // The second sh fills $0, which makes path $1; quoted in the line, it is neither split nor
    // expanded, so spaces and quotes in a name survive.
    return run(u"sh"_s, {u"-c"_s, line, u"sh"_s, path});
}

} // namespace

// The path must begin with a slash, as it is appended to storage() unchanged. Any exit code but 0
// reads as no folder.
bool ServiceEmulator::storedFolderExists(const QString& path) const {
    return onStorageSide(u"test -d \"$1\""_s, storage() + path).exitCode == 0;
}

bool ServiceEmulator::storedExists(const QString& path) const {
    return onStorageSide(u"test -e \"$1\""_s, storage() + path).exitCode == 0;
}

QString ServiceEmulator::storedText(const QString& path) const {
    return onStorageSide(u"cat \"$1\""_s, storage() + path).output;
}

void ServiceEmulator::makeStoredFolder(const QString& path) const {
    const ProcessResult made = onStorageSide(u"mkdir -p \"$1\""_s, storage() + path);
    if (made.exitCode != 0)
        throw std::runtime_error("cannot make the stored folder: " + made.output.toStdString());
}

QString ServiceEmulator::scratch() const {
    return m_folder.filePath(u"scratch"_s);
}

cloud::ServiceSettings ServiceEmulator::settings() const {
    cloud::ServiceSettings settings;
    settings.rpcUrl = rpcUrl();
    settings.contentUrl = contentUrl();
    settings.tokenUrl = rpcUrl() + u"/oauth2/token"_s;
    settings.authorizeUrl = rpcUrl() + u"/oauth2/authorize"_s;
#ifdef _WIN32
    // With the test host's authority no CA file is named here and the transport keeps its default.
    if (!m_servesTestAuthority)
        settings.transport.caFile = caFile();
#else
    settings.transport.caFile = caFile();
#endif
    // Retries follow at once, so a test with several of them does not sit out the pauses.
    settings.transport.retry.wait = [](std::chrono::milliseconds) {
    };
    return settings;
}

QList<RecordedRequest> ServiceEmulator::requests() {
    const QJsonArray list = command({{u"cmd"_s, u"requests"_s}}).value("requests"_L1).toArray();
    QList<RecordedRequest> requests;
    for (const QJsonValue& value : list) {
        const QJsonObject object = value.toObject();
        RecordedRequest request;
        // Header texts travel as Latin-1, which gives back the bytes received.
        request.host = object.value("host"_L1).toString().toLatin1();
        request.method = object.value("method"_L1).toString().toLatin1();
        request.path = object.value("path"_L1).toString().toLatin1();
        for (const QJsonValue& header : object.value("headers"_L1).toArray()) {
            const QJsonArray pair = header.toArray();
            request.headers.append(
                {pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()});
        }
        request.body = QByteArray::fromBase64(object.value("body"_L1).toString().toLatin1());
        // Read as a double because toInt gives 0 for a number beyond 32 bits; whole numbers stay
        // exact up to 2^53.
        request.bodySize = qint64(object.value("body_size"_L1).toDouble());
        requests.append(request);
    }
    return requests;
}

void ServiceEmulator::clearRequests() {
    command({{u"cmd"_s, u"clear_requests"_s}});
}

// The body travels as base64 because a JSON string cannot carry arbitrary bytes. An empty route
// leaves the key out of the command instead of sending an empty text.
void ServiceEmulator::failNext(int status, const QByteArray& body, const QString& route,
                               const QJsonObject& headers, const QByteArray& contentType,
                               int count) {
    QJsonObject fault{{u"cmd"_s, u"fault"_s},
                      {u"kind"_s, u"status"_s},
                      {u"count"_s, count},
                      {u"status"_s, status},
                      {u"body_base64"_s, QString::fromLatin1(body.toBase64())},
                      {u"content_type"_s, QString::fromLatin1(contentType)},
                      {u"headers"_s, headers}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

void ServiceEmulator::busyNext(std::optional<int> retryAfterSeconds, const QString& route,
                               int count) {
    // Without a value, retry_after goes out as JSON null, which is not the same as 0 seconds.
    QJsonObject fault{
        {u"cmd"_s, u"fault"_s},
        {u"kind"_s, u"busy"_s},
        {u"count"_s, count},
        {u"retry_after"_s, retryAfterSeconds ? QJsonValue(*retryAfterSeconds) : QJsonValue()}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

void ServiceEmulator::stallNext(double seconds, const QString& route, int count) {
    QJsonObject fault{{u"cmd"_s, u"fault"_s},
                      {u"kind"_s, u"stall"_s},
                      {u"seconds"_s, seconds},
                      {u"count"_s, count}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

void ServiceEmulator::dropNext(const QString& route, int count) {
    QJsonObject fault{{u"cmd"_s, u"fault"_s}, {u"kind"_s, u"drop"_s}, {u"count"_s, count}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

void ServiceEmulator::loseNextAnswer(const QString& route) {
    QJsonObject fault{{u"cmd"_s, u"fault"_s}, {u"kind"_s, u"lose"_s}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

void ServiceEmulator::trickleNext(qint64 bytesPerSecond, const QString& route) {
    QJsonObject fault{
        {u"cmd"_s, u"fault"_s}, {u"kind"_s, u"trickle"_s}, {u"bytes_per_second"_s, bytesPerSecond}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

void ServiceEmulator::dripNext(int bytes, double intervalSeconds, const QString& route, int count) {
    QJsonObject fault{{u"cmd"_s, u"fault"_s},
                      {u"kind"_s, u"drip"_s},
                      {u"bytes"_s, bytes},
                      {u"interval"_s, intervalSeconds},
                      {u"count"_s, count}};
    if (!route.isEmpty())
        fault.insert(u"route"_s, route);
    command(fault);
}

// The route is sent even when empty, unlike in the faults above. The count of bytes starts afresh
// with each answer: with afterBytes 1000 and count 3, a download that resumes asks for the rest
// from 1000, then 2000, then 3000.
void ServiceEmulator::cutNext(const QString& route, Part part, qint64 afterBytes,
                              double stallSeconds, int count) {
    command({{u"cmd"_s, u"fault"_s},
             {u"kind"_s, u"cut"_s},
             {u"route"_s, route},
             {u"part"_s, part == Part::Body ? u"body"_s : u"answer"_s},
             {u"after_bytes"_s, afterBytes},
             {u"stall"_s, stallSeconds},
             {u"count"_s, count}});
}

// Queued after a cutNext, it meets the request that resumes with a Range, which then gets the file
// from its first byte.
void ServiceEmulator::answerWholeNext() {
    command({{u"cmd"_s, u"fault"_s}, {u"kind"_s, u"whole"_s}, {u"route"_s, u"files/download"_s}});
}

// Together with a cutNext it spoils the first part of a download, which the client keeps when it
// resumes.
void ServiceEmulator::garbleNextDownload() {
    command({{u"cmd"_s, u"fault"_s}, {u"kind"_s, u"garble"_s}, {u"route"_s, u"files/download"_s}});
}

void ServiceEmulator::corruptNextUpload(const QString& nameSuffix, const QString& route) {
    QJsonObject corruption{{u"cmd"_s, u"corrupt"_s}};
    if (!nameSuffix.isEmpty())
        corruption.insert(u"name_suffix"_s, nameSuffix);
    if (!route.isEmpty())
        corruption.insert(u"route"_s, route);
    command(corruption);
}

// Changes the service alone: a client keeps the singleUploadLimit of its own settings, so a test
// that needs the two to agree sets both.
void ServiceEmulator::setSingleUploadLimit(qint64 bytes) {
    command({{u"cmd"_s, u"set"_s}, {u"single_upload_limit"_s, bytes}});
}

void ServiceEmulator::setListPageSize(int entries) {
    command({{u"cmd"_s, u"set"_s}, {u"list_page_size"_s, entries}});
}

void ServiceEmulator::setListOrder(const QString& order) {
    command({{u"cmd"_s, u"set"_s}, {u"list_order"_s, order}});
}

void ServiceEmulator::setEndlessListing(bool endless) {
    command({{u"cmd"_s, u"set"_s}, {u"endless_listing"_s, endless}});
}

// A missing "ok" reads as false, so an answer without it throws as well, and a command that was
// not taken fails at the call that sent it.
QJsonObject ServiceEmulator::command(const QJsonObject& command) {
    const QJsonObject answer = m_process->exchange(command);
    if (!answer.value("ok"_L1).toBool())
        throw std::runtime_error("the storage service refuses a command: " +
                                 answer.value("error"_L1).toString().toStdString());
    return answer;
}

void ServiceEmulator::stop() {
    m_process->stop();
}

// The hashes come in the order of files, computed by the service script's own function rather than
// by the client's code.
QStringList ServiceEmulator::contentHashes(const QStringList& files) {
    const QString script = QFileInfo(QStringLiteral(KESTROVA_SERVICE_SCRIPT)).path();
    // -B: no byte code is written into the source tree.
    const ProcessResult result =
        run(QStringLiteral(KESTROVA_PYTHON),
            QStringList{u"-B"_s, u"-c"_s,
                        u"import sys; sys.path.insert(0, sys.argv[1]); import storage_service; "
                        "[print(storage_service.content_hash_of_file(f)) for f in sys.argv[2:]]"_s,
                        script} +
                files);
    // Skipping empty parts drops the one after the last newline, so the count can be held against
    // files; no files give an empty list.
    const QStringList hashes = result.output.split(u'\n', Qt::SkipEmptyParts);
    if (result.exitCode != 0 || hashes.size() != files.size())
        throw std::runtime_error("the storage service's content hash fails: " +
                                 result.output.toStdString());
    return hashes;
}

} // namespace kestrova::testing
