/*
 * Checks that long messages fit the labels that show them. Each parameter names a label and a
 * text; the test sets the text directly, without running a backup or restore, and works out the
 * rectangle it is drawn in. That rectangle must lie inside the label's contents and must not meet
 * a widget stacked above it. Everything is compared in window coordinates, because the label and
 * what covers it can have different parents.
 */
#include "WindowFixture.h"

#include "kestrova/app/PanelTexts.h"
#include "kestrova/cloud/AccountKey.h"
#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/EncryptedBackupText.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::WindowTest;
namespace paneltexts = kestrova::app::paneltexts;

namespace {

// Where a label's text is drawn, in the window's coordinates, as QLabel lays it out.
QRect drawnText(const QLabel& label, const QWidget& window) {
    // The word wrap flag has to follow the label, or a wrapped text would be measured as one long
    // line. The rectangle found may be larger than the contents rectangle passed in, which is how
    // an overflow shows.
    const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect drawn = label.fontMetrics().boundingRect(label.contentsRect(), flags, label.text());
    return drawn.translated(label.mapTo(&window, QPoint(0, 0)));
}

// What lies above a label: the widgets after it and after each of its parents in their parent's
// stacking order, shown or not, since each is shown in one state or another.
std::vector<const QWidget*> coveringWidgets(const QWidget& label, const QWidget& window) {
    std::vector<const QWidget*> covering;
    // Climbs from the label to the window's direct child and stops there, so the two groups are
    // not counted as covering each other. For lbl3 this collects Connect, lst1, lst2 and btn11
    // from pnl7, then pnl6, which comes after pnl7 in the group. The label must be inside the
    // window, or the climb runs out of parents.
    for (const QWidget* widget = &label; widget->parentWidget() != &window;
         widget = widget->parentWidget()) {
        bool after = false;
        for (const QObject* sibling : widget->parentWidget()->children()) {
            if (sibling == widget)
                after = true;
            else if (after && sibling->isWidgetType())
                covering.push_back(static_cast<const QWidget*>(sibling));
        }
    }
    return covering;
}

struct Text {
    const char* label;
    QString text;
};

// GoogleTest finds this by argument type and prints the label and text of a failing parameter
// instead of its raw bytes.
void PrintTo(const Text& text, std::ostream* out) {
    *out << text.label << ": " << text.text.toStdString();
}

class LabelRoom : public WindowTest, public ::testing::WithParamInterface<Text> {
protected:
    void SetUp() override { openWindow(); }
};

} // namespace

// Each long text the window shows is drawn whole inside its label and under nothing: not under
// the wheel, not under the mode strip or a button, in the window's own font.
TEST_P(LabelRoom, TheLongTextsCanBeReadWhole) {
#ifdef _WIN32
    if (QGuiApplication::platformName() == u"offscreen"_s)
        GTEST_SKIP() << "on Windows the offscreen platform measures 11-pixel Tahoma 11 high with "
                        "lines 10 apart, where the windows platform gives 13 as Windows does: "
                        "the room Windows gives shows only in the windows platform";
#endif
    auto* label = control<QLabel>(QString::fromLatin1(GetParam().label));
    // QFontInfo tells the font really used, not the one asked for. Without this check a substitute
    // with other widths could pass or fail the measurements unnoticed.
    if (QFileInfo::exists(u"/usr/share/wine/fonts/tahoma.ttf"_s)) {
        EXPECT_EQ(QFontInfo(label->font()).family(), u"Tahoma"_s);
    }
    label->setText(GetParam().text);
    const QRect drawn = drawnText(*label, window());
    const QRect room = label->contentsRect().translated(label->mapTo(&window(), QPoint(0, 0)));
    EXPECT_TRUE(room.contains(drawn))
        << "drawn " << drawn.x() << ',' << drawn.y() << ' ' << drawn.width() << 'x'
        << drawn.height() << " in " << room.x() << ',' << room.y() << ' ' << room.width() << 'x'
        << room.height();
    for (const QWidget* covering : coveringWidgets(*label, window())) {
        // The covering widget counts with its full rectangle, even where it paints nothing or is
        // hidden at the moment.
        const QRect over(covering->mapTo(&window(), QPoint(0, 0)), covering->size());
        EXPECT_FALSE(over.intersects(drawn))
            << covering->objectName().toStdString() << " covers part of the text";
    }
}

// Texts taken from the program's functions follow its wording; those written out here have to be
// updated by hand. The sample numbers and file name are long on purpose of width. lbl3 is the
// tight one, 195 by 40 pixels: at 13 pixels a line, three lines take 39 and a fourth would need
// 52.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelRoom,
    ::testing::Values(
        Text{"lbl2", paneltexts::restoreDone(u"MvSecu 12-11-2018 20-59-00 (12).zip"_s)},
        Text{"lbl2", paneltexts::backupDone(12345)},
        Text{"lbl2", u"Fermeture à la fin de l'opération en cours ..."_s},
        Text{"lbl2", u"Vérification de la validité du fichier"_s},
        Text{"lbl3", paneltexts::restoreDone(u"MvSecu 12-11-2018 20-59-00 (12).zip"_s)},
        Text{"lbl3", paneltexts::backupDone(12345, true)},
        Text{"lbl3", u"Veuillez choisir une de vos sauvegardes dans la liste de gauche pour la "
                     u"restaurer (chiffrement actif)"_s},
        Text{"lbl3",
             u"Cliquez sur le bouton de connexion pour choisir une sauvegarde à restaurer"_s},
        Text{"lbl3", kestrova::cloud::errortext::accountExpired()},
        Text{"lbl3", kestrova::cloud::errortext::tooLargeForTheService()},
        Text{"lbl3", kestrova::cloud::decryptionFailureText(kestrova::crypto::AgeFailure::NoMatch)},
        Text{"lbl3", kestrova::cloud::NoKeyInstalledText.toString()},
        Text{"lbl3", kestrova::cloud::UnreadableKeyText.toString()},
        Text{"lbl3", u"Erreur, la sauvegarde en ligne ne peut pas être téléchargée"_s},
        Text{"lbl3", u"Erreur, la liste des sauvegardes en ligne est illisible"_s},
        Text{"lbl3", u"Veuillez patienter, la sauvegarde est en cours ... 100 %"_s},
        Text{"lbl3", kestrova::cloud::errortext::restRequestFailed(
                         u"Impossible d'établir une connexion avec le serveur"_s)},
        Text{"lbl3", u"Fermeture à la fin de l'opération en cours ..."_s}));
