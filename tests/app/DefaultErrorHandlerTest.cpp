/*
 * Checks withFullStop on a table of messages, then guarded on functions that throw and on one that
 * does not. The second test relies on MessageDialog being in scripted mode, where boxes are
 * recorded, and reads them back with takeShown. The texts thrown there lack a full stop, so the
 * recorded ones also show that guarded applies the rule of the first test.
 */
#include "kestrova/app/DefaultErrorHandler.h"

#include "kestrova/app/ApplicationTitle.h"
#include "kestrova/app/MessageDialog.h"
#include "kestrova/platform/Error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::MessageDialog;
using kestrova::app::withFullStop;

TEST(DefaultErrorHandler, AddsAFullStopAfterACharacterAboveIt) {
    struct Case {
        QString message;
        QString shown;
    };
    // What counts is the code of the last character against the full stop's 46: "é" (233) and "2"
    // (50) get one, the line feed (10) does not.
    const Case cases[] = {
        {u"Impossible de trouver le chemin spécifié"_s,
         u"Impossible de trouver le chemin spécifié."_s},
        {u"Accès refusé."_s, u"Accès refusé."_s},         // already ends with one
        {u"Fin !"_s, u"Fin !"_s},                         // "!" comes before "."
        {u"(voir le journal)"_s, u"(voir le journal)"_s}, // so does ")"
        {u"Version 2"_s, u"Version 2."_s},                // digits come after it
        {u"chemin/"_s, u"chemin/."_s},                    // "/" is the next code after "."
        {u"ligne\n"_s, u"ligne\n"_s},
        {u"Mühle"_s, u"Mühle."_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withFullStop(c.message), c.shown) << c.message.toStdString();
}

TEST(DefaultErrorHandler, ShowsEachKindOfExceptionInAnErrorBoxWithTheTitle) {
    MessageDialog::resetScript();
    kestrova::app::guarded(nullptr, [] { throw kestrova::platform::Error(u"Accès refusé"_s); });
    kestrova::app::guarded(nullptr, [] { throw std::runtime_error("disque plein"); });
    kestrova::app::guarded(nullptr, [] { throw 42; });
    // bad_alloc is a std::exception too, so it must be told apart before the general case, which
    // would show what() as it does for "disque plein".
    kestrova::app::guarded(nullptr, [] { throw std::bad_alloc(); });
    bool ran = false;
    kestrova::app::guarded(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);

    const auto boxes = MessageDialog::takeShown();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, u"Accès refusé."_s);
    EXPECT_EQ(boxes[1].text, u"disque plein."_s);
    EXPECT_EQ(boxes[2].text, u"Erreur inconnue."_s);
    EXPECT_EQ(boxes[3].text, u"Mémoire insuffisante."_s) << "a buffer that could not be had";
    for (const MessageDialog::Shown& box : boxes) {
        EXPECT_EQ(box.icon, MessageDialog::Icon::Error);
        EXPECT_EQ(box.title, u"Mirovel Backup/Restore"_s);
    }
}
