/*
 * Gives the French text for a Windows error code. The common file errors get fixed sentences, the
 * same whatever language the system has; the others go to FormatMessageW, with a numbered sentence
 * as last resort. The cause functions return codes that have a fixed sentence here, so a caller
 * can name such a cause without a Windows constant.
 */
#include "kestrova/platform/ErrorText.h"

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::platform::errortext {

namespace {

// The system's own text for the codes without a fixed one: French when the system has it.
QString systemText(DWORD code) {
    wchar_t* text = nullptr;
    // Inserts are ignored because no arguments are passed for placeholders such as %1 in a
    // message.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = 0;
    // Language 0 lets Windows search its own order of languages when it has no French text.
    for (const DWORD language : {DWORD(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)), DWORD(0)}) {
        // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, hence the
        // cast.
        length = ::FormatMessageW(flags, nullptr, code, language, reinterpret_cast<LPWSTR>(&text),
                                  0, nullptr);
        if (length != 0)
            break;
    }
    if (length == 0)
        return u"Erreur système %1."_s.arg(code);
    // Copied before the buffer is freed; trimming removes the line break that system messages end
    // with.
    QString message = QString::fromWCharArray(text, int(length)).trimmed();
    ::LocalFree(text);
    return message;
}

} // namespace

QString reason(int systemError) {
    switch (DWORD(systemError)) {
    case ERROR_FILE_NOT_FOUND:
        return u"Le fichier spécifié est introuvable."_s;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return u"Le chemin d'accès spécifié est introuvable."_s;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return u"Accès refusé."_s;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return u"Espace insuffisant sur le disque."_s;
    case ERROR_FILE_TOO_LARGE:
        return u"La taille du fichier dépasse la limite autorisée et ne peut pas être enregistrée."_s;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return u"Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un "
               u"autre processus."_s;
    case ERROR_FILENAME_EXCED_RANGE:
        return u"Le nom de fichier ou l'extension est trop long."_s;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return u"Impossible de créer un fichier déjà existant."_s;
    default:
        return systemText(DWORD(systemError));
    }
}

// To be called right after the failure, as a later system call may overwrite the code.
int lastSystemError() {
    return int(::GetLastError());
}

namespace cause {
int nameTooLong() {
    return ERROR_FILENAME_EXCED_RANGE;
}
int fileTooLarge() {
    return ERROR_FILE_TOO_LARGE;
}
int fileInUse() {
    return ERROR_SHARING_VIOLATION;
}
} // namespace cause

} // namespace kestrova::platform::errortext
