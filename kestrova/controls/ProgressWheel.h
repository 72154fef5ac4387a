#pragma once

#include "kestrova/controls/Color.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace kestrova::controls {

// Places the wheel's square inside a control that is not square.
enum class TProgressAlign : quint8 { paCenter = 0, paLeftOrTop = 1, paRightOrBottom = 2 };

// Where the done colour comes from: ColorDoneMax alone, a blend from ColorDoneMin to ColorDoneMax
// by position, or a gradient drawn around the wheel.
enum class TGradientMode : quint8 { gmNone = 0, gmPosition = 1, gmAngle = 2 };

class TProgressWheel;

// May replace the percentage text before it is drawn.
using TStringEvent = std::function<void(TProgressWheel* Sender, QString& Text)>;

// A circular progress indicator: a disc in ColorRemain, a sector in a done colour growing clockwise
// from StartAngle as Position moves from Min to Max, an inner disc in ColorInner that makes the pie
// a ring, and the percentage as centred text. Everything is drawn at three times the size and then
// reduced, which smooths the edges. The widget's palette gives the background (its background
// role, the platform's Color) and the text colour (its foreground role); its font is the text's.
//
// Every writer brings its value into range first; an equal value then changes nothing, rebuilds
// nothing and requests no repaint.
class TProgressWheel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgressWheel)

public:
    explicit TProgressWheel(QWidget* parent = nullptr);

    TProgressAlign progressAlign() const { return FProgressAlign; }
    void setProgressAlign(TProgressAlign value);
    TColor colorDoneMin() const { return FColorDoneMin; }
    void setColorDoneMin(TColor value);
    TColor colorDoneMax() const { return FColorDoneMax; }
    void setColorDoneMax(TColor value);
    TColor colorRemain() const { return FColorRemain; }
    void setColorRemain(TColor value);
    TColor colorInner() const { return FColorInner; }
    void setColorInner(TColor value);
    // Degrees clockwise from twelve o'clock, 0 to 359.
    int startAngle() const { return FStartAngle; }
    void setStartAngle(int value);
    int min() const { return FMin; }
    void setMin(int value);
    int max() const { return FMax; }
    void setMax(int value);
    int position() const { return FPosition; }
    void setPosition(int value);
    // The inner disc's diameter in percent of the wheel's, 0 to 99.
    int innerSize() const { return FInnerSize; }
    void setInnerSize(int value);
    bool showText() const { return FShowText; }
    void setShowText(bool value);
    TGradientMode gradientMode() const { return FGradientMode; }
    void setGradientMode(TGradientMode value);
    const TStringEvent& onText() const { return FOnText; }
    void setOnText(TStringEvent handler);

    // To be called once the owner has set the properties of a freshly made control.
    void loaded();

    // The plain colour for V in Lo..Hi, between C1 (at Lo) and C2 (at Hi), each channel rounded to
    // the nearest integer with halves going to the even neighbour.
    TColor MixColor(TColor C1, TColor C2, int Lo, int Hi, int V) const;
    // The point of the ellipse inscribed in D at done fraction F, clockwise from StartAngle.
    QPoint RimPoint(const QRect& D, double F) const;

    // The angular gradient, present only under gmAngle: 3 × the smaller side, square.
    const QImage* gradient() const { return FGradient ? &*FGradient : nullptr; }

    // How often the control has asked to be repainted and rebuilt its gradient, for tests.
    int invalidateCount() const { return m_invalidateCount; }
    int rebuildCount() const { return m_rebuildCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Paint(QPainter& canvas);
    void paintWheel(QPainter& canvas);
    // The square the wheel is drawn in, placed by ProgressAlign.
    QRect wheelSquare() const;
    QColor shownColour(TColor color) const;
    // The sector of the work done, on the bitmap three times the control's size.
    void paintDone(QPainter& offscreen, const QRect& D3) const;
    void setDoneBrush(QPainter& offscreen, const QRect& D3) const;
    void paintText(QPainter& canvas);
    QString percentageText() const;
    void RebuildGradient();
    void Invalidate();
    enum class Rebuild : bool { no, yes };
    // An equal value changes nothing; a new one is stored, then the gradient is rebuilt when
    // asked, then a repaint is requested.
    template <typename T> void store(T& field, T value, Rebuild rebuild);

    std::optional<QImage> FGradient;
    TProgressAlign FProgressAlign = TProgressAlign::paCenter;
    TColor FColorDoneMin = clMaroon;
    TColor FColorDoneMax = clRed;
    TColor FColorRemain = clSilver;
    TColor FColorInner = clWhite;
    int FStartAngle = 0;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FInnerSize = 75;
    bool FShowText = true;
    TGradientMode FGradientMode = TGradientMode::gmNone;
    TStringEvent FOnText;

    int m_invalidateCount = 0;
    int m_rebuildCount = 0;
};

} // namespace kestrova::controls
