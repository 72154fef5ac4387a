#pragma once

#include <QListWidget>

namespace tavrel {

// The list box of decimal units, with the one click event of the platform's list box: once for a
// mouse click on an item, selected or not; once when a selection dragged with the mouse ends; and
// once for every change of selection by the keyboard.
class UnitList final : public QListWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitList)

public:
    explicit UnitList(QWidget* parent = nullptr);

Q_SIGNALS:
    void click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_mouseDown = false;
    bool m_clicked = false;
    int m_rowBeforePress = -1;
};

} // namespace tavrel
