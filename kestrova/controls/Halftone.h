#pragma once

#include <QImage>

namespace kestrova::controls {

// Shrinks an image drawn at three times the wanted size to a third of its width and height; each
// pixel becomes the rounded mean of its 3 × 3 block, the filtering that smooths the edges of
// shapes drawn without smoothing. Trailing columns and rows beyond a multiple of three are
// dropped.
QImage reduceThreeToOne(const QImage& large);

} // namespace kestrova::controls
