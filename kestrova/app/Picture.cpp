/*
 * Loads an image once from a resource, scales it anew at each paint and turns a left-button
 * release into a signal.
 */
#include "kestrova/app/Picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrova::app {

Picture::Picture(const QString& resource, QWidget* parent) : QWidget(parent), m_picture(resource) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void Picture::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    // A 100 x 50 picture in a 39 x 39 control becomes 39 x 19.
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted);
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release here even when the pointer has left the control, so a press dragged
    // outside is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace kestrova::app
