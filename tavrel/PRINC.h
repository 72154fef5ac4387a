#pragma once

#include "tavrel/GENINFFONT.h"
#include "tavrel/NumberText.h"
#include "tavrel/RecordFile.h"
#include "tavrel/UnitList.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tavrel {

// The window of Tavrel: the three values of "ValFt.inf" in three edit boxes, the decimal unit
// picked from a list of tenths, and the button that rewrites the file and ends the program.
class TForm1 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // baseFolder: the folder of the executable, which holds "ValFt.inf". format: the user's number
    // format, read at start. Reads the record while the window is created.
    TForm1(const QString& baseFolder, NumberFormat format, QWidget* parent = nullptr);

private:
    void FormCreate(const QString& baseFolder);
    void ListBox1Click();
    void Button1Click();

    // Runs a handler; a failure is shown by the default error dialog, whose Abort ends the program.
    void handle(const std::function<void()>& handler);

    QPushButton* Button1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    UnitList* ListBox1;

    NumberFormat m_format;
    bool m_ending = false;

    // The folder of the executable with its trailing separator.
    QString LOCALCHAINE;
    // The record file, LOCALCHAINE + "ValFt.inf".
    RecordFile FICHFONT;
    // The record in memory: all zero until the file is read.
    GENINFFONT INFFONT;
};

} // namespace tavrel
