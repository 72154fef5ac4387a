#include "kestrova/controls/Color.h"

#include <QPalette>

#include <array>
#include <optional>

namespace kestrova::controls {

namespace {

// The palette role standing for each system colour index (the index is the platform's); an index
// without a role reads as black, as the platform answers for an unknown index.
constexpr std::array<std::optional<QPalette::ColorRole>, 31> systemRoles = {
    QPalette::Button,          // 0 scroll bar
    QPalette::Window,          // 1 desktop
    QPalette::Highlight,       // 2 active caption
    QPalette::Midlight,        // 3 inactive caption
    QPalette::Window,          // 4 menu
    QPalette::Base,            // 5 window
    QPalette::Shadow,          // 6 window frame
    QPalette::WindowText,      // 7 menu text
    QPalette::WindowText,      // 8 window text
    QPalette::HighlightedText, // 9 caption text
    QPalette::Window,          // 10 active border
    QPalette::Window,          // 11 inactive border
    QPalette::Dark,            // 12 application work space
    QPalette::Highlight,       // 13 highlight
    QPalette::HighlightedText, // 14 highlighted text
    QPalette::Button,          // 15 button face
    QPalette::Dark,            // 16 button shadow
    QPalette::PlaceholderText, // 17 grey text
    QPalette::ButtonText,      // 18 button text
    QPalette::WindowText,      // 19 inactive caption text
    QPalette::Light,           // 20 button highlight
    QPalette::Shadow,          // 21 3D dark shadow
    QPalette::Midlight,        // 22 3D light
    QPalette::ToolTipText,     // 23 info text
    QPalette::ToolTipBase,     // 24 info background
    std::nullopt,              // 25 unused
    QPalette::Link,            // 26 hot light
    QPalette::Highlight,       // 27 active caption gradient
    QPalette::Midlight,        // 28 inactive caption gradient
    QPalette::Highlight,       // 29 menu highlight
    QPalette::Window,          // 30 menu bar
};

} // namespace

TColor ColorToRGB(TColor color, const QPalette& palette) {
    if (color >= 0) {
        return color;
    }
    const auto index = static_cast<std::size_t>(color & 0xFF);
    if (index >= systemRoles.size() || !systemRoles[index]) {
        return 0;
    }
    const QColor system = palette.color(*systemRoles[index]);
    return rgbColor(system.red(), system.green(), system.blue());
}

} // namespace kestrova::controls
