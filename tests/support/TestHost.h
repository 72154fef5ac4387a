#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrova::testing::testhost {

// The Linux side's test host (tests/service/test_host.py), which starts the storage-service
// emulator and the independent readers for tests that run under Wine, where a test cannot wait on
// a Linux program itself. scripts/windows-test.sh starts it and names it in the environment:
// KESTROVA_TEST_HOST (http://127.0.0.1:port) and KESTROVA_TEST_HOST_KEY. Without them, tests start
// those programs themselves, as on Linux.
bool available();

// Posts request to route ("/run", "/emulator", "/emulator/N") and answers the host's reply.
// Throws std::runtime_error when the host cannot be reached or refuses.
QJsonObject call(const QString& route, const QJsonObject& request);

} // namespace kestrova::testing::testhost
