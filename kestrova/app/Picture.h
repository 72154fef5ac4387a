#pragma once

#include <QImage>
#include <QWidget>

namespace kestrova::app {

// An image control: shows its picture stretched to fit with its proportions kept, centred, over
// a transparent background, and reports a click of the left button.
class Picture final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Picture)

public:
    Picture(const QString& resource, QWidget* parent);

    const QImage& picture() const { return m_picture; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

} // namespace kestrova::app
