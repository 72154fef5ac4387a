/*
 * Drives the emulator through one interface over two transports: a local child process spoken to
 * by lines on its standard input and output, or a remote one reached through HTTP calls to the
 * test host. The constructor picks the transport once, and a nonzero m_remoteId marks the remote
 * one for every later call. Each exchange sends one command and takes one answer before returning,
 * so answers need no matching to commands.
 */
#include "ServiceProcess.h"

#include "TestHost.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

constexpr int AnswerWaitMs = 30000;

} // namespace

ServiceProcess::ServiceProcess(const QString& python, const QString& script,
                               const QStringList& arguments) {
    if (onTestHost()) {
        const QJsonObject reply = testhost::call(
            u"/emulator"_s, {{u"arguments"_s, QJsonArray::fromStringList(arguments)}});
        // A reply without a numeric id reads as 0, the same value that marks a local process, so 0
        // has to count as a failed start here.
        m_remoteId = reply.value("id"_L1).toInt();
        m_hello = reply.value("hello"_L1).toObject();
        m_remoteRunning = m_remoteId != 0;
        if (!m_remoteRunning)
            throw std::runtime_error("the test host starts no storage service");
        return;
    }
    // Only standard error is forwarded to the test's own, so the lines read back hold nothing but
    // standard output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, QStringList{script} + arguments);
    if (!m_process.waitForStarted())
        throw std::runtime_error("the storage service does not start");
    m_hello = QJsonDocument::fromJson(readLine()).object();
}

ServiceProcess::~ServiceProcess() {
    stop();
}

bool ServiceProcess::onTestHost() {
    return testhost::available();
}

QString ServiceProcess::testAuthority() {
    return qEnvironmentVariable("KESTROVA_TEST_AUTHORITY");
}

bool ServiceProcess::running() const {
    return m_remoteId != 0 ? m_remoteRunning : m_process.state() == QProcess::Running;
}

QJsonObject ServiceProcess::exchange(const QJsonObject& command) {
    if (!running())
        throw std::runtime_error("the storage service is not running");
    if (m_remoteId != 0)
        return testhost::call(u"/emulator/%1"_s.arg(m_remoteId), command);
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(AnswerWaitMs);
    return QJsonDocument::fromJson(readLine()).object();
}

void ServiceProcess::stop() {
    if (m_remoteId != 0) {
        if (m_remoteRunning) {
            // Cleared before the call, so that the destructor after an explicit stop sends no
            // second request, even if this one throws.
            m_remoteRunning = false;
            try {
                testhost::call(u"/emulator/%1"_s.arg(m_remoteId), {{u"cmd"_s, u"stop"_s}});
            } catch (const std::runtime_error&) {
                // the host stops what is left when the run ends
            }
        }
        return;
    }
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("{\"cmd\": \"stop\"}\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(AnswerWaitMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QByteArray ServiceProcess::readLine() {
    // One wait may bring only part of a line, hence the loop. The time limit applies to each wait
    // and starts anew whenever data arrives.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(AnswerWaitMs))
            throw std::runtime_error("the storage service does not answer");
    }
    return m_process.readLine();
}

} // namespace kestrova::testing
