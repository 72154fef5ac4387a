#include "tavrel/UnitList.h"

#include <QMouseEvent>

namespace tavrel {

UnitList::UnitList(QWidget* parent) : QListWidget(parent) {
    // Qt reports a click only when the button goes up on the item where it went down.
    connect(this, &QListWidget::itemClicked, this, [this] {
        m_clicked = true;
        Q_EMIT click();
    });
    // The selection follows the mouse while a button is down; that change is reported when the
    // button goes up.
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (!m_mouseDown)
            Q_EMIT click();
    });
}

void UnitList::mousePressEvent(QMouseEvent* event) {
    m_mouseDown = true;
    m_rowBeforePress = currentRow();
    QListWidget::mousePressEvent(event);
}

void UnitList::mouseReleaseEvent(QMouseEvent* event) {
    m_clicked = false;
    QListWidget::mouseReleaseEvent(event);
    m_mouseDown = false;
    if (!m_clicked && currentRow() != m_rowBeforePress)
        Q_EMIT click();
}

} // namespace tavrel
