/*
 * Generates synthetic medical-practice content: letters, logs, XML, CSV, INI, binary records,
 * index pages and JPEG-like data. Small helpers append a word, name, date or number to the
 * caller's byte array, sentence() mixes them, and the public generators arrange the results into a
 * format. Generators fix their end offset first, append whole units until they reach it, then cut
 * the surplus, so output can stop in mid-record. Draws come from an engine held by reference,
 * which must outlive the object; adding, removing or reordering a draw changes the bytes that
 * follow. The record number and the log clock also carry over from one call to the next.
 */
#include "PracticeContent.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace kestrova::bench {

namespace {

// The order matters: word() picks low indexes more often, so the short function words come first
// and the rarer medical terms after them. A word inserted near the top becomes frequent and shifts
// the odds of those behind it.
constexpr const char* Words[] = {"le",
                                 "la",
                                 "de",
                                 "des",
                                 "et",
                                 "en",
                                 "un",
                                 "une",
                                 "du",
                                 "pour",
                                 "avec",
                                 "sur",
                                 "dans",
                                 "par",
                                 "au",
                                 "aux",
                                 "est",
                                 "a",
                                 "ce",
                                 "qui",
                                 "que",
                                 "pas",
                                 "plus",
                                 "son",
                                 "sa",
                                 "ses",
                                 "il",
                                 "elle",
                                 "nous",
                                 "vous",
                                 "patient",
                                 "patiente",
                                 "consultation",
                                 "rendez-vous",
                                 "ordonnance",
                                 "traitement",
                                 "examen",
                                 "douleur",
                                 "dossier",
                                 "cabinet",
                                 "docteur",
                                 "suivi",
                                 "contrôle",
                                 "résultat",
                                 "analyse",
                                 "sanguine",
                                 "tension",
                                 "artérielle",
                                 "poids",
                                 "taille",
                                 "vaccin",
                                 "rappel",
                                 "allergie",
                                 "antécédents",
                                 "familiaux",
                                 "chirurgie",
                                 "hospitalisation",
                                 "courrier",
                                 "confrère",
                                 "spécialiste",
                                 "radiographie",
                                 "échographie",
                                 "prescription",
                                 "posologie",
                                 "comprimé",
                                 "matin",
                                 "soir",
                                 "pendant",
                                 "jours",
                                 "semaines",
                                 "mois",
                                 "reprise",
                                 "travail",
                                 "arrêt",
                                 "certificat",
                                 "médical",
                                 "mutuelle",
                                 "remboursement",
                                 "tiers",
                                 "payant",
                                 "carte",
                                 "vitale",
                                 "feuille",
                                 "soins",
                                 "acte",
                                 "honoraires",
                                 "dépassement",
                                 "facture",
                                 "règlement",
                                 "chèque",
                                 "espèces",
                                 "virement",
                                 "relance",
                                 "adresse",
                                 "téléphone",
                                 "portable",
                                 "naissance",
                                 "sexe",
                                 "profession",
                                 "retraité",
                                 "enfant",
                                 "mère",
                                 "père",
                                 "conjoint",
                                 "symptômes",
                                 "fièvre",
                                 "toux",
                                 "fatigue",
                                 "vertiges",
                                 "nausées",
                                 "stable",
                                 "amélioration",
                                 "aggravation",
                                 "revoir",
                                 "bilan",
                                 "complet",
                                 "normal",
                                 "anormal",
                                 "légère",
                                 "modérée",
                                 "sévère",
                                 "chronique",
                                 "aiguë",
                                 "droite",
                                 "gauche",
                                 "genou",
                                 "épaule",
                                 "dos",
                                 "lombaire",
                                 "cervicale",
                                 "kinésithérapie",
                                 "séances",
                                 "infirmier",
                                 "pansement",
                                 "laboratoire",
                                 "pharmacie",
                                 "générique",
                                 "renouveler",
                                 "adapter",
                                 "diminuer",
                                 "augmenter",
                                 "surveiller",
                                 "signaler",
                                 "urgence",
                                 "motif",
                                 "observation",
                                 "conclusion",
                                 "diagnostic",
                                 "hypothèse",
                                 "probable",
                                 "confirmé",
                                 "absence",
                                 "présence",
                                 "signe",
                                 "clinique",
                                 "régime",
                                 "sport",
                                 "tabac",
                                 "alcool",
                                 "sommeil",
                                 "stress",
                                 "anxiété",
                                 "humeur",
                                 "vue",
                                 "audition"};
// Drawn uniformly, unlike the vocabulary, so the order here has no effect on frequency. With 40
// first names and 40 last names, name() can form 1600 pairs.
constexpr const char* FirstNames[] = {
    "Marie",  "Jean",    "Pierre",    "Michel",     "Anne",     "Nathalie", "Isabelle", "Philippe",
    "Sophie", "Nicolas", "Catherine", "Christophe", "Sandrine", "Laurent",  "Julie",    "Olivier",
    "Céline", "Éric",    "Valérie",   "Stéphane",   "Camille",  "Thomas",   "Léa",      "Hugo",
    "Chloé",  "Lucas",   "Manon",     "Louis",      "Emma",     "Gabriel",  "Jade",     "Arthur",
    "Louise", "Jules",   "Alice",     "Paul",       "Inès",     "Raphaël",  "Zoé",      "Adam"};
constexpr const char* LastNames[] = {
    "Martin",   "Bernard", "Thomas",   "Petit",     "Robert",   "Richard", "Durand",   "Dubois",
    "Moreau",   "Laurent", "Simon",    "Michel",    "Lefèvre",  "Leroy",   "Roux",     "David",
    "Bertrand", "Morel",   "Fournier", "Girard",    "Bonnet",   "Dupont",  "Lambert",  "Fontaine",
    "Rousseau", "Vincent", "Muller",   "Lefebvre",  "Faure",    "André",   "Mercier",  "Blanc",
    "Guérin",   "Boyer",   "Garnier",  "Chevalier", "François", "Legrand", "Gauthier", "Garcia"};
// Free text placed between the workstation number and the record number of a log line; each entry
// is equally likely.
constexpr const char* LogEvents[] = {
    "ouverture du dossier", "fermeture du dossier", "impression ordonnance",  "envoi courrier",
    "modification fiche",   "télétransmission lot", "synchronisation agenda", "sauvegarde fiche"};
// INFO is listed twice so that a uniform draw gives it half of the lines, with a quarter each for
// AVERT and ERREUR.
constexpr const char* LogLevels[] = {"INFO", "INFO", "AVERT", "ERREUR"};

// Takes the length from the view instead of looking for a terminator, so binary text with embedded
// zeros goes through whole when the caller gives an explicit length. A plain char pointer is
// measured up to its first zero.
void append(QByteArray& out, std::string_view text) {
    out.append(text.data(), qsizetype(text.size()));
}

} // namespace

const char* PracticeContent::word() {
    // The square of a uniform draw leans to the low indexes, the common words of the list.
    const double u = double(m_random() >> 11) / double(1ULL << 53);
    // The shift keeps 53 bits, as many as a double holds exactly, so u stays below 1 and the index
    // below the word count. With 165 words, u = 0.5 gives 0.25 * 165 = 41.25, index 41: half of
    // the draws fall within about the first 42 words.
    return Words[std::size_t(u * u * double(std::size(Words)))];
}

// Takes two draws, one for each list, and joins the results with a single space. The length
// varies, so fixed-width callers must pad after it.
void PracticeContent::name(QByteArray& out) {
    append(out, FirstNames[below(std::size(FirstNames))]);
    out.append(' ');
    append(out, LastNames[below(std::size(LastNames))]);
}

// Days stop at 28 so that any day is valid in any month, February included. Years run from 1930 to
// 2024. The text is 10 characters plus the terminator, which fits the 16-byte buffer.
void PracticeContent::date(QByteArray& out) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", int(1 + below(28)), int(1 + below(12)),
                  int(1930 + below(95)));
    append(out, text);
}

// Appends a value from 0 to bound - 1 in decimal, without padding, so its width varies. The bound
// must not be zero, because below() takes a remainder by it.
void PracticeContent::number(QByteArray& out, quint64 bound) {
    append(out, std::to_string(below(bound)));
}

void PracticeContent::sentence(QByteArray& out) {
    // From 5 to 18 items; a name counts as one item although it adds two words.
    const int length = int(5 + below(14));
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            out.append(' ');
        // One draw in 40 gives a name, one a date and one a number under 1000; the other 37 give a
        // vocabulary word. These rare inserts break up the repetition of a limited word list.
        const quint64 pick = below(40);
        if (pick == 0)
            name(out);
        else if (pick == 1)
            date(out);
        else if (pick == 2)
            number(out, 1000);
        else
            append(out, word());
    }
    // About one sentence in six ends its line; the others are followed by a space, so lines hold a
    // varying number of sentences.
    append(out, below(6) == 0 ? ".\r\n" : ". ");
}

void PracticeContent::letter(QByteArray& out, qsizetype size) {
    // Computed before the salutation is written, so the opening counts towards size. If size is
    // shorter than the opening, the loop does not run and the final truncate cuts the opening
    // itself.
    const qsizetype end = out.size() + size;
    append(out, "Cher confrère,\r\n\r\nJe vous adresse ");
    name(out);
    append(out, ", né(e) le ");
    date(out);
    append(out, ".\r\n");
    while (out.size() < end)
        sentence(out);
    out.truncate(end);
}

void PracticeContent::log(QByteArray& out, qsizetype size) {
    const qsizetype end = out.size() + size;
    while (out.size() < end) {
        // The clock moves forward by 1 to 90 seconds per line, so successive lines have increasing
        // times, and a later call continues where the previous one stopped.
        m_seconds += 1 + below(90);
        char stamp[64];
        // The clock is split by plain division into months of 28 days: 2419200 is 28 * 86400. At
        // m_seconds = 2419200 the month is 1 + 1 = 2 and the day is 1 + 28 % 28 = 1, so the stamp
        // reads 2024-02-01 00:00:00. The year is fixed, so the date wraps to January after 336
        // days.
        std::snprintf(stamp, sizeof stamp, "2024-%02d-%02d %02d:%02d:%02d [%s] poste%d ",
                      int(1 + m_seconds / 2419200 % 12), int(1 + m_seconds / 86400 % 28),
                      int(m_seconds / 3600 % 24), int(m_seconds / 60 % 60), int(m_seconds % 60),
                      LogLevels[below(std::size(LogLevels))], int(1 + below(6)));
        append(out, stamp);
        append(out, LogEvents[below(std::size(LogEvents))]);
        append(out, " n°");
        number(out, 90000);
        append(out, " (");
        name(out);
        append(out, ") durée ");
        number(out, 5000);
        append(out, " ms\r\n");
    }
    // The last line usually passes the end; cutting it gives exactly the requested number of
    // bytes.
    out.truncate(end);
}

void PracticeContent::xmlExport(QByteArray& out, qsizetype size) {
    const qsizetype end = out.size() + size;
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<export>\r\n");
    while (out.size() < end) {
        append(out, "  <patient id=\"");
        // The counter is shared with csv(), records() and indexPages(), so ids keep rising across
        // formats on the same object. The first id of a new object is 100001.
        append(out, std::to_string(++m_recordNumber));
        append(out, "\">\r\n    <nom>");
        name(out);
        append(out, "</nom>\r\n    <naissance>");
        date(out);
        append(out, "</naissance>\r\n    <telephone>06");
        number(out, 100000000);
        append(out, "</telephone>\r\n    <note>");
        sentence(out);
        append(out, "</note>\r\n  </patient>\r\n");
    }
    out.truncate(end);
}

void PracticeContent::csv(QByteArray& out, qsizetype size) {
    const qsizetype end = out.size() + size;
    // The header row is written once per call and counts towards size. Its six columns must stay
    // in step with the fields appended in the loop.
    append(out, "numero;nom;naissance;acte;montant;mutuelle\r\n");
    while (out.size() < end) {
        append(out, std::to_string(++m_recordNumber));
        out.append(';');
        name(out);
        out.append(';');
        date(out);
        // Supplies the whole act field with the separators on both sides, which is why no
        // semicolon is appended before or after it.
        append(out, below(2) ? ";C;" : ";V;");
        number(out, 120);
        // This comma is the decimal mark inside the amount, not a separator; fields are split by
        // semicolons, so 25,50 remains one field.
        out.append(',');
        number(out, 100);
        out.append(';');
        number(out, 999999);
        append(out, "\r\n");
    }
    out.truncate(end);
}

void PracticeContent::ini(QByteArray& out, qsizetype size) {
    const qsizetype end = out.size() + size;
    // Local to the call, so each INI output starts again at Section1, unlike the record number
    // kept in the object.
    int section = 0;
    while (out.size() < end) {
        append(out, "[Section");
        append(out, std::to_string(++section));
        append(out, "]\r\nNom=");
        name(out);
        append(out, "\r\nDate=");
        date(out);
        append(out, "\r\nCompteur=");
        number(out, 100000);
        append(out, "\r\nRemarque=");
        sentence(out);
        append(out, "\r\n");
    }
    out.truncate(end);
}

// Each record has 16 bytes of counters, a name field up to offset 56, then a date and two words,
// padded to 128 bytes. Offsets are measured from the record's own start, so they hold even when
// out already contains data.
void PracticeContent::records(QByteArray& out, qsizetype size) {
    constexpr qsizetype RecordSize = 128;
    const qsizetype end = out.size() + size;
    while (out.size() < end) {
        const qsizetype start = out.size();
        // Braced initialisers are evaluated left to right, so the draws have a fixed order. The
        // last bound is 2^31, which leaves the top bit of that counter clear.
        const quint32 counters[4] = {quint32(++m_recordNumber), quint32(below(1u << 20)),
                                     quint32(below(500)), quint32(below(1u << 31))};
        // Copies the four integers as they lie in memory, 16 bytes in the byte order of the host.
        out.append(reinterpret_cast<const char*>(counters), sizeof counters);
        name(out);
        // Pads the name so that the date starts at offset 56. "Marie Martin" takes 12 bytes after
        // the 16 of counters, reaching 28, so 28 spaces follow. The clamp to zero keeps the count
        // from going negative if a longer name were added to the lists.
        out.append(std::max<qsizetype>(0, start + 56 - out.size()), ' ');
        date(out);
        out.append(' ');
        append(out, word());
        out.append(' ');
        append(out, word());
        out.append(std::max<qsizetype>(0, start + RecordSize - out.size()), ' ');
        // Holds the record to 128 bytes if the text ever outgrows it; otherwise the padding has
        // already reached that size and this changes nothing.
        out.truncate(start + RecordSize);
    }
    out.truncate(end);
}

void PracticeContent::indexPages(QByteArray& out, qsizetype size) {
    constexpr qsizetype PageSize = 4096;
    const qsizetype end = out.size() + size;
    while (out.size() < end) {
        const qsizetype start = out.size();
        // From 20 to 119 entries per page. An entry is 8 bytes of key, a last name and a zero;
        // with names of at most 9 bytes in UTF-8, a full page uses at most 119 * 18 = 2142 of its
        // 4096 bytes, so a large run of zeros is left.
        const int keys = int(20 + below(100));
        for (int i = 0; i < keys; ++i) {
            // The step is at least 1, so keys rise strictly within a page and from one page to the
            // next, until the value outgrows the 32 bits stored. Only this number is sorted; the
            // names beside it are random.
            m_recordNumber += 1 + below(40);
            const quint32 key[2] = {quint32(m_recordNumber), quint32(below(1u << 24))};
            out.append(reinterpret_cast<const char*>(key), sizeof key);
            append(out, LastNames[below(std::size(LastNames))]);
            out.append(char(0));
        }
        // Fills the rest of the page with zeros so that the next page starts a multiple of 4096
        // bytes after the first one of this call.
        out.append(std::max<qsizetype>(0, start + PageSize - out.size()), '\0');
        out.truncate(start + PageSize);
    }
    out.truncate(end);
}

// Copies each 64-bit draw as 8 raw bytes and cuts the excess: a size of 10 takes two draws, 16
// bytes, and drops 6.
void PracticeContent::random(QByteArray& out, qsizetype size) {
    const qsizetype end = out.size() + size;
    while (out.size() < end) {
        const quint64 value = m_random();
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    out.truncate(end);
}

void PracticeContent::jpegLike(QByteArray& out, qsizetype size) {
    const qsizetype end = out.size() + size;
    append(out, std::string_view("\xFF\xD8\xFF\xE1\x10\x00"
                                 "Exif\0\0MM\0*",
                                 18));
    append(out, "Appareil photo;Numériseur cabinet;2024:03:12 10:42:17;");
    // A zero-filled gap of 500 to 1999 bytes, which makes the header compressible and its length
    // different from one image to the next.
    out.append(qsizetype(500 + below(1500)), '\0');
    for (int table = 0; table < 4; ++table) { // quantisation and Huffman tables
        // The explicit length is needed because the third byte is zero and would otherwise end the
        // text after two bytes.
        append(out, std::string_view("\xFF\xDB\x00\x43", 4));
        // Values climb slowly with a little noise, from 2 to 4 at the start up to 17 to 19 at i =
        // 63, so the four tables resemble each other without being equal.
        for (int i = 0; i < 64; ++i)
            out.append(char(2 + i / 4 + below(3)));
    }
    // Leaves room for the two bytes of the end marker. When the headers alone exceed a small size,
    // the count is negative: the call draws nothing and its truncate cuts the headers back to end
    // - 2, so the end marker still fits, given a size of at least 2.
    appendEntropyCoded(out, end - out.size() - 2);
    append(out, std::string_view("\xFF\xD9", 2));
    out.truncate(end);
}

// Bits a little more often 0 than 1, as a Huffman code's output is: a byte 0xFF is followed by
// 0x00, and a restart marker comes every few kilobytes.
void PracticeContent::appendEntropyCoded(QByteArray& out, qsizetype size) {
    // Built once, on the first call, and reused because the 256 weights never change.
    static const std::discrete_distribution<unsigned> bytes = [] {
        constexpr double One = 0.485;
        std::array<double, 256> weights{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            const int ones = std::popcount(byte);
            // The probability of a byte whose bits are independently 1 with a chance of 0.485. A
            // zero byte gets 0.515^8, about 0.0049, and 0xFF gets 0.485^8, about 0.0031, against
            // 0.0039 for uniform bytes. This slight skew is what leaves a compressor a very small
            // gain.
            weights[byte] = std::pow(One, ones) * std::pow(1 - One, 8 - ones);
        }
        return std::discrete_distribution<unsigned>(weights.begin(), weights.end());
    }();
    // Drawing from a distribution is a non-const operation, so each call works on its own copy and
    // leaves the shared constant one untouched.
    std::discrete_distribution<unsigned> draw = bytes;
    const qsizetype end = out.size() + size;
    int sinceRestart = 0;
    while (out.size() < end) {
        const unsigned byte = draw(m_random);
        out.append(char(byte));
        // In JPEG data 0xFF introduces a marker; the zero after it marks it as plain data. The
        // restart markers below are appended without that zero so that they still read as markers.
        if (byte == 0xFF)
            out.append('\0');
        // Counts drawn bytes, not the zeros stuffed after 0xFF, so markers lie slightly more than
        // 4096 bytes apart in the output. The second byte is one of the eight restart codes, 0xD0
        // to 0xD7.
        if (++sinceRestart == 4096) {
            out.append(char(0xFF));
            out.append(char(0xD0 + below(8)));
            sinceRestart = 0;
        }
    }
    // One pass can add up to four bytes: the drawn byte, its stuffed zero and a two-byte marker.
    // The loop can therefore pass the end by up to three bytes, and jpegLike() relies on the exact
    // size to place its end marker.
    out.truncate(end);
}

} // namespace kestrova::bench
