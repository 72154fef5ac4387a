#include "kestrova/controls/ProgressWheel.h"

#include "kestrova/controls/CanvasShapes.h"
#include "kestrova/controls/Halftone.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::controls {

namespace {

// Halves go to the even neighbour, as the processor's default rounding does.
double roundHalfEven(double x) {
    if (std::abs(x - std::trunc(x)) == 0.5) {
        return 2.0 * std::round(x / 2.0);
    }
    return std::round(x);
}

// The largest 32-bit integer minus one: where Min goes when written at or above Max.
constexpr int highestMin = std::numeric_limits<int>::max() - 1;

} // namespace

TProgressWheel::TProgressWheel(QWidget* parent) : QWidget(parent) {
    // Paint covers every pixel, so the background is never erased first; together with the
    // backing store, which buffers every widget, the wheel does not flicker while it moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TProgressWheel::Invalidate() {
    ++m_invalidateCount;
    update();
}

template <typename T> void TProgressWheel::store(T& field, T value, Rebuild rebuild) {
    if (value == field) {
        return;
    }
    field = value;
    if (rebuild == Rebuild::yes) {
        RebuildGradient();
    }
    Invalidate();
}

void TProgressWheel::setProgressAlign(TProgressAlign value) {
    store(FProgressAlign, value, Rebuild::yes);
}

void TProgressWheel::setColorDoneMin(TColor value) {
    store(FColorDoneMin, value, Rebuild::yes);
}

void TProgressWheel::setColorDoneMax(TColor value) {
    store(FColorDoneMax, value, Rebuild::yes);
}

void TProgressWheel::setColorRemain(TColor value) {
    store(FColorRemain, value, Rebuild::yes);
}

void TProgressWheel::setColorInner(TColor value) {
    store(FColorInner, value, Rebuild::yes);
}

void TProgressWheel::setStartAngle(int value) {
    store(FStartAngle, std::clamp(value, 0, 359), Rebuild::yes);
}

void TProgressWheel::setMin(int value) {
    if (value >= FMax) {
        value = highestMin;
    }
    if (value == FMin) {
        return;
    }
    FMin = value;
    if (FPosition < FMin) {
        FPosition = FMin;
    }
    RebuildGradient();
    Invalidate();
}

void TProgressWheel::setMax(int value) {
    if (value <= FMin) {
        value = FMin + 1; // FMin never exceeds highestMin, so this cannot overflow
    }
    if (value == FMax) {
        return;
    }
    FMax = value;
    if (FPosition > FMax) {
        FPosition = FMax;
    }
    RebuildGradient();
    Invalidate();
}

void TProgressWheel::setPosition(int value) {
    if (value < FMin) {
        value = FMin;
    }
    if (value > FMax) {
        value = FMax;
    }
    store(FPosition, value, Rebuild::no);
}

void TProgressWheel::setInnerSize(int value) {
    store(FInnerSize, std::clamp(value, 0, 99), Rebuild::no);
}

void TProgressWheel::setShowText(bool value) {
    store(FShowText, value, Rebuild::no);
}

void TProgressWheel::setGradientMode(TGradientMode value) {
    store(FGradientMode, value, Rebuild::yes);
}

void TProgressWheel::setOnText(TStringEvent handler) {
    FOnText = std::move(handler);
}

void TProgressWheel::loaded() {
    RebuildGradient();
}

TColor TProgressWheel::MixColor(TColor C1, TColor C2, int Lo, int Hi, int V) const {
    const TColor from = ColorToRGB(C1, palette());
    const TColor to = ColorToRGB(C2, palette());
    // In double from the start, so that no difference of two 32-bit values can overflow; a value
    // outside the range takes the nearer end's colour.
    const double t = Hi == Lo ? 0.0 : std::clamp((double(V) - Lo) / (double(Hi) - Lo), 0.0, 1.0);
    const auto mix = [t](int c1, int c2) {
        return int(roundHalfEven(c1 + (c2 - c1) * t));
    };
    return rgbColor(mix(redOf(from), redOf(to)), mix(greenOf(from), greenOf(to)),
                    mix(blueOf(from), blueOf(to)));
}

QPoint TProgressWheel::RimPoint(const QRect& D, double F) const {
    // Reduced to one turn, so that the fractions 0 and 1 give the very same point and a full
    // wheel is drawn as the whole disc.
    double a = std::fmod(F * 360.0 + (FStartAngle - 90), 360.0);
    if (a < 0.0) {
        a += 360.0;
    }
    const double r = std::numbers::pi * a / 180.0;
    const double left = D.left();
    const double top = D.top();
    const double right = D.left() + D.width();
    const double bottom = D.top() + D.height();
    return QPoint(int(roundHalfEven(std::cos(r) * (right - left) / 2 + (left + right) / 2)),
                  int(roundHalfEven(std::sin(r) * (bottom - top) / 2 + (top + bottom) / 2)));
}

void TProgressWheel::RebuildGradient() {
    ++m_rebuildCount;
    if (FGradientMode != TGradientMode::gmAngle) {
        FGradient.reset();
        return;
    }
    const int side = 3 * std::min(width(), height());
    FGradient.emplace(side, side, QImage::Format_RGB32);
    FGradient->fill(Qt::black); // never shown: only the circle is used
    if (side == 0) {
        return;
    }
    const QRect G(0, 0, side, side);
    QPainter canvas(&*FGradient);
    canvas.setPen(Qt::NoPen);
    for (int i = 0; i <= 99; ++i) {
        const QPoint first = RimPoint(G, (i + 1) / 100.0);
        const QPoint second = RimPoint(G, i / 100.0);
        // In a tiny control a slice can be thinner than one pixel; its two equal points would
        // paint the whole disc over the slices before it.
        if (first == second) {
            continue;
        }
        canvas.setBrush(toQColor(MixColor(FColorDoneMin, FColorDoneMax, 0, 100, i)));
        fillPie(canvas, G, first, second);
    }
}

void TProgressWheel::resizeEvent(QResizeEvent* event) {
    RebuildGradient();
    QWidget::resizeEvent(event);
}

void TProgressWheel::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    Paint(canvas);
}

void TProgressWheel::Paint(QPainter& canvas) {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    paintWheel(canvas);
    if (FShowText) {
        paintText(canvas);
    }
}

void TProgressWheel::paintWheel(QPainter& canvas) {
    const QRect D = wheelSquare();
    QImage bitmap(3 * width(), 3 * height(), QImage::Format_RGB32);
    bitmap.fill(palette().color(backgroundRole()));
    {
        QPainter offscreen(&bitmap);
        offscreen.setPen(Qt::NoPen);
        const QRect D3(3 * D.left(), 3 * D.top(), 3 * D.width(), 3 * D.height());

        offscreen.setBrush(shownColour(FColorRemain));
        fillEllipse(offscreen, D3);
        if (FPosition > FMin) {
            paintDone(offscreen, D3);
        }
        if (FInnerSize > 0) {
            const int dx = (100 - FInnerSize) * D3.width() / 200;
            const int dy = (100 - FInnerSize) * D3.height() / 200;
            offscreen.setBrush(shownColour(FColorInner));
            fillEllipse(offscreen, D3.adjusted(dx, dy, -dx, -dy));
        }
    }
    canvas.drawImage(QPoint(0, 0), reduceThreeToOne(bitmap));
}

QRect TProgressWheel::wheelSquare() const {
    const int s = std::min(width(), height());
    QRect D(0, 0, s, s);
    switch (FProgressAlign) {
    case TProgressAlign::paCenter:
        D.translate((width() - s) / 2, (height() - s) / 2);
        break;
    case TProgressAlign::paRightOrBottom:
        D.translate(width() - s, height() - s);
        break;
    case TProgressAlign::paLeftOrTop:
        break;
    }
    return D;
}

QColor TProgressWheel::shownColour(TColor color) const {
    return toQColor(ColorToRGB(color, palette()));
}

void TProgressWheel::paintDone(QPainter& offscreen, const QRect& D3) const {
    // At most 1: a Position left above Max by the Min rule shows a full wheel.
    const double F = std::min(1.0, (double(FPosition) - FMin) / (double(FMax) - double(FMin)));
    const QPoint P1 = RimPoint(D3, 0.0);
    const QPoint P2 = RimPoint(D3, F);
    setDoneBrush(offscreen, D3);
    // Two equal points make the whole disc: right for a full wheel, wrong for a sector thinner
    // than one pixel of the bitmap, which is left out.
    if (P1 != P2 || F >= 1.0) {
        fillPie(offscreen, D3, P2, P1);
    }
}

void TProgressWheel::setDoneBrush(QPainter& offscreen, const QRect& D3) const {
    switch (FGradientMode) {
    case TGradientMode::gmNone:
        offscreen.setBrush(shownColour(FColorDoneMax));
        return;
    case TGradientMode::gmPosition:
        offscreen.setBrush(toQColor(MixColor(FColorDoneMin, FColorDoneMax, FMin, FMax, FPosition)));
        return;
    case TGradientMode::gmAngle:
        break;
    }
    const int Wd = D3.width();
    const int Hd = D3.height();
    const int Wg = FGradient->width();
    const int Hg = FGradient->height();
    QPoint origin;
    switch (FProgressAlign) {
    case TProgressAlign::paLeftOrTop:
        break;
    case TProgressAlign::paRightOrBottom:
        origin = QPoint(Wd - Wg, Hd - Hg);
        break;
    case TProgressAlign::paCenter:
        origin = QPoint((Wd - Wg - 3) / 2, (Hd - Hg - 3) / 2);
        break;
    }
    // Follow the drawing square, so that the gradient's circle lies on the wheel in a control
    // that is not square too (in a square one the square is not moved).
    offscreen.setBrushOrigin(origin + D3.topLeft());
    offscreen.setBrush(QBrush(*FGradient));
}

QString TProgressWheel::percentageText() const {
    // Exact in 64 bits, so that wide ranges read their true percentage. A Position at or below
    // Min, an empty range and the reversed range that the Min rule can leave read 0%, as the
    // wheel then draws no sector; a Position left above Max reads 100%, as the wheel is full.
    if (FPosition <= FMin || FMax <= FMin) {
        return u"0%"_s;
    }
    const qint64 percent = (qint64(FPosition) - FMin) * 100 / (qint64(FMax) - FMin);
    return QString::number(std::min<qint64>(percent, 100)) + u'%';
}

void TProgressWheel::paintText(QPainter& canvas) {
    QString text = percentageText();
    if (FOnText) {
        FOnText(this, text);
    }
    if (text.isEmpty()) {
        return;
    }
    canvas.setFont(font());
    canvas.setPen(palette().color(foregroundRole()));
    canvas.setBrush(Qt::NoBrush);
    const QRect measured = canvas.fontMetrics().boundingRect(rect(), Qt::AlignHCenter, text);
    const int x0 = (width() - measured.width()) / 2;
    const int y0 = (height() - measured.height()) / 2;
    QRect T(x0, y0, width() - 2 * x0, height() - 2 * y0);
    T.translate(0, -(FInnerSize * height() / 6000));
    canvas.drawText(T, Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace kestrova::controls
