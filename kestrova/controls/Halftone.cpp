/*
 * Shrinks an image to a third by averaging blocks of nine pixels, channel by channel.
 */
#include "kestrova/controls/Halftone.h"

namespace kestrova::controls {

QImage reduceThreeToOne(const QImage& large) {
    // Fixes four bytes per pixel, so the QRgb casts below hold whatever format the caller passes.
    const QImage source = large.convertToFormat(QImage::Format_RGB32);
    // Rounding down keeps row 3 * y + 2 inside the source: height 10 gives 3 rows, the last
    // reading 6 to 8. A side under three pixels gives a null image, and the loops do not run.
    QImage small(source.width() / 3, source.height() / 3, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        const auto* rows0 = reinterpret_cast<const QRgb*>(source.constScanLine(3 * y));
        const auto* rows1 = reinterpret_cast<const QRgb*>(source.constScanLine(3 * y + 1));
        const auto* rows2 = reinterpret_cast<const QRgb*>(source.constScanLine(3 * y + 2));
        auto* out = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            int red = 0;
            int green = 0;
            int blue = 0;
            for (const QRgb* row : {rows0, rows1, rows2}) {
                for (int i = 3 * x; i < 3 * x + 3; ++i) {
                    red += qRed(row[i]);
                    green += qGreen(row[i]);
                    blue += qBlue(row[i]);
                }
            }
            // A sum of nine is never a half away from a multiple of nine, so + 4 rounds exactly.
            out[x] = qRgb((red + 4) / 9, (green + 4) / 9, (blue + 4) / 9);
        }
    }
    return small;
}

} // namespace kestrova::controls
