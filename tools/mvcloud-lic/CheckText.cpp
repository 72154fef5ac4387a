/*
 * Builds the French and English lines that tell the result of a backup check, as CheckLine pairs.
 * Small helpers turn counts, sizes, ages and places into words, the public functions set these
 * into sentences, and failedLine wraps a reason such as those built further down. tellsChecked
 * goes the other way: it recognises a successful French line by the exact wording checkedLine and
 * tooOldLine give it. A change to those French texts must be made in tellsChecked too, and lines
 * logged with the former wording would then no longer be recognised.
 */
#include "CheckText.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

using Failure = cloud::BackupCheck::Failure;

// Decimal megabytes, a million bytes each and not 1024 * 1024: 812,000,000 bytes read as 812.
constexpr double MegaByte = 1e6;

// In French 0 and 1 take the singular.
QString frenchCount(qint64 count, const QString& singular, const QString& plural) {
    return frenchNumber(count) + u' ' + (count <= 1 ? singular : plural);
}

// Unlike French, English takes the plural for 0: "0 files", "1 file", "2 files".
QString englishCount(qint64 count, const QString& singular, const QString& plural) {
    return QLocale(QLocale::English).toString(count) + u' ' + (count == 1 ? singular : plural);
}

QString englishMegabytes(qint64 bytes) {
    const double megabytes = double(bytes) / MegaByte;
    const QLocale english(QLocale::English);
    // Below 10 one decimal is kept: 1,500,000 bytes give "1.5 MB". From 10 up, adding 0.5 before
    // the cut to a whole number rounds to the nearest: 812,600,000 bytes become 813.1, cut to "813
    // MB".
    return (megabytes < 10 ? english.toString(megabytes, 'f', 1)
                           : english.toString(qint64(megabytes + 0.5))) +
           u" MB"_s;
}

// Opens the sentences of checkedLine and failedLine, hence the capital, and is part of the prefix
// tellsChecked looks for.
QString frenchPlace(CheckPlace place) {
    return place == CheckPlace::Online ? u"Sauvegarde en ligne"_s : u"Sauvegarde locale"_s;
}

QString englishPlace(CheckPlace place) {
    return place == CheckPlace::Online ? u"Online backup"_s : u"Local backup"_s;
}

// The age is in whole days, so 0 stands for anything under one day and gets its own wording
// instead of "0 jour".
QString frenchAge(qint64 days) {
    return days == 0 ? u"faite il y a moins d'un jour"_s
                     : u"faite il y a "_s + frenchCount(days, u"jour"_s, u"jours"_s);
}

QString englishAge(qint64 days) {
    return days == 0 ? u"made less than a day ago"_s
                     : u"made "_s + englishCount(days, u"day"_s, u"days"_s) + u" ago"_s;
}

} // namespace

QString frenchNumber(qint64 number) {
    return QLocale(QLocale::French).toString(number);
}

QString frenchMegabytes(qint64 bytes) {
    const double megabytes = double(bytes) / MegaByte;
    const QLocale french(QLocale::French);
    // Same rounding as englishMegabytes, with the French decimal comma: 1,500,000 bytes give "1,5
    // Mo".
    return (megabytes < 10 ? french.toString(megabytes, 'f', 1)
                           : frenchNumber(qint64(megabytes + 0.5))) +
           u" Mo"_s;
}

CheckLine checkedLine(const CheckedFigures& figures) {
    // The arg overload with several arguments fills all the places in one pass, so a backup name
    // that itself holds "%3" stays as it is; with chained arg calls a later argument would be put
    // into the name.
    return {u"%1 « %2 » vérifiée : %3, %4, %5"_s.arg(
                frenchPlace(figures.place), figures.name,
                frenchCount(figures.files, u"fichier"_s, u"fichiers"_s),
                frenchMegabytes(figures.bytes), frenchAge(figures.days)),
            u"%1 \"%2\" checked: %3, %4, %5"_s.arg(
                englishPlace(figures.place), figures.name,
                englishCount(figures.files, u"file"_s, u"files"_s), englishMegabytes(figures.bytes),
                englishAge(figures.days))};
}

// Words a check that succeeded on a backup past its age limit. The ages are not compared here: the
// caller must already have found that figures.days is over maxAge.
CheckLine tooOldLine(const CheckedFigures& figures, qint64 maxAge, bool newest) {
    const QString frenchDays = frenchCount(figures.days, u"jour"_s, u"jours"_s);
    const QString frenchLimit = frenchCount(maxAge, u"jour"_s, u"jours"_s);
    const QString frenchFigures = frenchCount(figures.files, u"fichier"_s, u"fichiers"_s) +
                                  u", "_s + frenchMegabytes(figures.bytes);
    const QString englishDays = englishCount(figures.days, u"day"_s, u"days"_s);
    const QString englishLimit = englishCount(maxAge, u"day"_s, u"days"_s);
    const QString englishFigures = englishCount(figures.files, u"file"_s, u"files"_s) + u", "_s +
                                   englishMegabytes(figures.bytes);
    // This wording says "en ligne" by itself and never looks at figures.place, so newest must be
    // true for an online backup only. The name comes after the age here, which is why tellsChecked
    // needs a separate test for this form.
    if (newest)
        return {
            u"La dernière sauvegarde en ligne date de %1 (plus de %2) : « %3 » vérifiée, %4"_s.arg(
                frenchDays, frenchLimit, figures.name, frenchFigures),
            u"The latest online backup is %1 old (more than %2): \"%3\" checked, %4"_s.arg(
                englishDays, englishLimit, figures.name, englishFigures)};
    // The place stands in mid-sentence here, in lower case and without its noun, so frenchPlace
    // and englishPlace do not fit.
    const bool online = figures.place == CheckPlace::Online;
    return {u"La sauvegarde %1 « %2 » date de %3 (plus de %4) : vérifiée, %5"_s.arg(
                online ? u"en ligne"_s : u"locale"_s, figures.name, frenchDays, frenchLimit,
                frenchFigures),
            u"The %1 backup \"%2\" is %3 old (more than %4): checked, %5"_s.arg(
                online ? u"online"_s : u"local"_s, figures.name, englishDays, englishLimit,
                englishFigures)};
}

// The words "non vérifiée" right after the quoted name keep a failed line from passing
// tellsChecked, which wants "vérifiée" directly after the name.
CheckLine failedLine(CheckPlace place, const QString& name, const CheckLine& reason) {
    return {u"%1 « %2 » non vérifiée : %3"_s.arg(frenchPlace(place), name, reason.french),
            u"%1 \"%2\" not checked: %3"_s.arg(englishPlace(place), name, reason.english)};
}

CheckLine failureReason(const cloud::BackupCheck& check) {
    const QString& file = check.file;
    // Read only by the EntryDamaged and Unchecked cases; the other reasons name the file or
    // nothing.
    const QString entry = QString::number(check.damagedEntry);
    switch (check.failure) {
    case Failure::None:
        // No failure has no reason: control leaves the switch and an empty pair is returned. With
        // no default case, a Failure value added later without its own case would end in the same
        // empty pair.
        break;
    case Failure::Missing:
        return {u"le fichier « %1 » manque"_s.arg(file), u"the file \"%1\" is missing"_s.arg(file)};
    case Failure::Refused:
        return {u"le service refuse le téléchargement de « %1 »"_s.arg(file),
                u"the service refuses the download of \"%1\""_s.arg(file)};
    case Failure::AccountRefused:
        return accountRefusedReason();
    case Failure::Unproven:
        return {
            u"« %1 » n'est pas arrivé tel que le service le garde (taille ou empreinte "
            u"fausse)"_s.arg(file),
            u"\"%1\" did not come down as the service holds it (size or hash wrong)"_s.arg(file)};
    case Failure::NoKey:
        return {u"elle est chiffrée et aucune clé n'a été donnée : installez la clé avec "
                u"mvcloud-lic --take-key DOSSIER, ou vérifiez avec --key"_s,
                u"it is encrypted and no key was given: install the key with mvcloud-lic "
                u"--take-key FOLDER, or check with --key"_s};
    case Failure::WrongKey:
        return {u"elle est chiffrée pour une autre clé que celle donnée (mauvaise clé)"_s,
                u"it is encrypted to another key than the one given (wrong key)"_s};
    case Failure::Altered:
        return {u"« %1 » est altéré ou incomplet : le déchiffrement le refuse"_s.arg(file),
                u"\"%1\" is altered or incomplete: decryption refuses it"_s.arg(file)};
    case Failure::SidecarMismatch:
        return {u"la somme de contrôle « %1 » ne correspond pas à l'archive"_s.arg(file),
                u"the checksum \"%1\" does not match the archive"_s.arg(file)};
    case Failure::Damaged:
        return {u"l'archive est endommagée (structure ZIP illisible, ou archive coupée)"_s,
                u"the archive is damaged (unreadable ZIP structure, or a cut archive)"_s};
    case Failure::EntryDamaged:
        return {u"l'entrée %1 de l'archive est endommagée"_s.arg(entry),
                u"entry %1 of the archive is damaged"_s.arg(entry)};
    case Failure::Unchecked:
        return {u"l'entrée %1 de l'archive ne se lit pas d'un bout à l'autre"_s.arg(entry),
                u"entry %1 of the archive cannot be read front to back"_s.arg(entry)};
    }
    return {};
}

CheckLine emptyReason() {
    return {u"l'archive ne contient aucun fichier des dossiers de données"_s,
            u"the archive holds no file of the data folders"_s};
}

// Only words the finding; the caller compares the two counts. With files 40 and previousFiles 100
// the French line reads "40 fichiers, moins de la moitié des 100"; the second count is bare
// because the noun has just been given. previousDate goes into both languages unchanged.
CheckLine shrunkReason(qint64 files, qint64 previousFiles, const QString& previousDate) {
    return {u"l'archive ne contient que %1, moins de la moitié des %2 de la vérification réussie "
            u"du %3"_s.arg(frenchCount(files, u"fichier"_s, u"fichiers"_s),
                           frenchNumber(previousFiles), previousDate),
            u"the archive holds only %1, less than half of the %2 of the successful check of "
            u"%3"_s.arg(englishCount(files, u"file"_s, u"files"_s),
                        QLocale(QLocale::English).toString(previousFiles), previousDate)};
}

CheckLine accountRefusedReason() {
    return {u"le compte en ligne refuse l'accès : écrivez de nouveau « mvcloud.lic » avec "
            u"mvcloud-lic"_s,
            u"the online account refuses access: write \"mvcloud.lic\" again with mvcloud-lic"_s};
}

// The message is the same in both languages and is joined with +, so a percent sign in it is not
// taken for a place to fill.
CheckLine requestFailedReason(const QString& message) {
    return {u"le service n'a pas répondu : "_s + message,
            u"the service did not answer: "_s + message};
}

// Tests the three French forms of success in turn: checkedLine, then tooOldLine for a given
// backup, then tooOldLine for the newest one. The place must match as well as the name, so a local
// check is not taken for an online one.
bool tellsChecked(const QString& french, const QString& name, CheckPlace place) {
    // Both guillemets belong to the pattern, so a search for "base" does not match a line about
    // "base2".
    const QString quoted = u"« "_s + name + u" »"_s;
    if (french.startsWith(frenchPlace(place) + u' ' + quoted + u" vérifiée : "_s))
        return true;
    const QString tooOld =
        place == CheckPlace::Online ? u"La sauvegarde en ligne "_s : u"La sauvegarde locale "_s;
    if (french.startsWith(tooOld + quoted + u" date de "_s))
        return true;
    // The age comes between the fixed start and the name, as in "date de 9 jours (plus de 8 jours)
    // : « NAME » vérifiée, ", so the start is tested alone and the quoted name is searched for
    // further on. This form exists for online backups only.
    return place == CheckPlace::Online &&
           french.startsWith(u"La dernière sauvegarde en ligne date de "_s) &&
           french.contains(u" : "_s + quoted + u" vérifiée, "_s);
}

} // namespace kestrova::tools
