#include "kestrova/app/Fonts.h"

#include <QFile>
#include <QFontDatabase>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app::fonts {

namespace {

// Sizes in pixels, so that text and layout scale together with the screen.
constexpr int RegularPixels = 11;
constexpr int TitlePixels = 16;

QFont tahoma(int pixels) {
    QFont font(u"Tahoma"_s);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

void loadTahoma() {
#ifndef _WIN32
    // Debian's fonts-wine ships a Tahoma outside fontconfig's path.
    static const bool loaded = [] {
        const QString path = u"/usr/share/wine/fonts/tahoma.ttf"_s;
        return QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0;
    }();
    Q_UNUSED(loaded);
#endif
}

QFont regular() {
    return tahoma(RegularPixels);
}

QFont title() {
    return tahoma(TitlePixels);
}

QFont antialiased(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
    return font;
}

} // namespace kestrova::app::fonts
