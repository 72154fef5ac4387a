#pragma once

#include "Console.h"

#include "kestrova/cloud/ServiceSettings.h"

#include <QStringList>

namespace kestrova::tools {

inline constexpr int Done = 0;
inline constexpr int Failed = 1;
inline constexpr int Misused = 2;

// The whole of mvcloud-lic: the arguments without the program's name; answers the exit status.
//   FOLDER LIMIT                 the access token is read from the console
//   --app-key KEY FOLDER LIMIT   a lasting connection: the owner allows the application at the
//                                printed address and pastes back the code, which is exchanged
//                                with the service for a refresh token
//   --new-key FOLDER             a new encryption key on line 5, and its recovery sheet
//   --take-key FOLDER            an existing encryption key, read from the console, on line 5
//   --show-key FOLDER            the public recipient of the encryption key
// The file is written whole or not at all, readable by its owner only, and keeps its encryption
// key when the tool writes it again. No token and no key is ever printed.
int runMvcloudLic(const QStringList& arguments, const cloud::ServiceSettings& service,
                  const Console& console);

// Reports a failure in French and English on standard error; answers Failed.
int reportFailure(const Console& console, const QString& french, const QString& english);

} // namespace kestrova::tools
