#pragma once

#include <QStringView>
#include <QVarLengthArray>

namespace kestrova::platform {

using PathParts = QVarLengthArray<QStringView, 16>;

// The parts of a relative path, "/" or "\" between them (Windows reads both), empty ones left
// out: views into path, which must outlive them.
inline PathParts pathParts(QStringView path) {
    PathParts parts;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != u'/' && path[at] != u'\\')
            continue;
        if (at > start)
            parts.append(path.sliced(start, at - start));
        start = at + 1;
    }
    return parts;
}

} // namespace kestrova::platform
