#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrova::testing {

// The storage-service emulator's process (tests/service/storage_service.py), driven by one JSON
// command a line, answered by one JSON line. Started here, or by the test host when there is one
// (TestHost.h): then the host runs it on the Linux side, and without a --certificate among the
// arguments it serves the test authority's certificate (KESTROVA_TEST_AUTHORITY, which the Wine
// prefix's root store trusts).
class ServiceProcess {
public:
    // Starts it: python and script name it when it starts here. Throws std::runtime_error when it
    // does not start or tells nothing.
    ServiceProcess(const QString& python, const QString& script, const QStringList& arguments);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // True when the test host runs it.
    static bool onTestHost();
    // The test authority's certificate file that the emulator serves on the test host.
    static QString testAuthority();

    // The first line it printed: its ports.
    const QJsonObject& hello() const noexcept { return m_hello; }
    bool running() const;
    // Sends one command and answers its reply; throws std::runtime_error when it does not answer.
    QJsonObject exchange(const QJsonObject& command);
    // Asks it to stop and waits for its end.
    void stop();

private:
    QByteArray readLine();

    QProcess m_process;
    int m_remoteId = 0; // its number on the test host; 0 when it runs here
    bool m_remoteRunning = false;
    QJsonObject m_hello;
};

} // namespace kestrova::testing
