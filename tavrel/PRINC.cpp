/*
 * Fills three edit boxes from the first record of the file when the window is built, and writes
 * their values back when the button is pressed. The constructor calls FormCreate last, once the
 * boxes it fills exist. Reading and rewriting both run inside handle, so a failure ends in an
 * error dialog and, unless the user aborts, the window stays usable. INFFONT holds the values last
 * read or converted, and m_ending shuts the button once the file is rewritten.
 */
#include "tavrel/PRINC.h"

#include "tavrel/Failure.h"
#include "tavrel/MessageDialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace tavrel {

namespace {

constexpr int unitCount = 10;
constexpr int itemHeight = 15;

// A value longer than its box shows its beginning, as the platform's edit box shows a text set by
// the program: Qt leaves the cursor at the end and scrolls the start out of sight.
void showFromItsStart(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace

TForm1::TForm1(const QString& baseFolder, NumberFormat format, QWidget* parent)
    : QWidget(parent), Button1(new QPushButton(u"Reconstruire Fichier"_s, this)),
      Edit1(new QLineEdit(this)), Edit2(new QLineEdit(this)), Edit3(new QLineEdit(this)),
      ListBox1(new UnitList(this)), m_format(format) {
    setWindowTitle(u"Form1"_s);
    setGeometry(342, 210, 266, 207);

    Button1->setObjectName(u"Button1"_s);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2->setObjectName(u"Edit2"_s);
    Edit3->setObjectName(u"Edit3"_s);
    ListBox1->setObjectName(u"ListBox1"_s);

    Edit1->setGeometry(10, 10, 64, 23);
    Edit2->setGeometry(96, 10, 64, 23);
    ListBox1->setGeometry(16, 48, 56, 152);
    Edit3->setGeometry(176, 10, 56, 23);
    Button1->setGeometry(104, 88, 136, 25);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, ListBox1);
    setTabOrder(ListBox1, Edit3);
    setTabOrder(Edit3, Button1);

    for (int unit = 0; unit < unitCount; ++unit) {
        auto* item = new QListWidgetItem(u"0.%1"_s.arg(unit), ListBox1);
        item->setSizeHint(QSize(0, itemHeight));
    }
    ListBox1->setUniformItemSizes(true);
    // Selected before the connections below, so that ListBox1Click does not run: when the file
    // cannot be read, Edit3 stays empty instead of showing 0.
    ListBox1->setCurrentRow(0);

    connect(ListBox1, &UnitList::click, this, [this] { ListBox1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    FormCreate(baseFolder);
}

void TForm1::FormCreate(const QString& baseFolder) {
    handle([&] {
        LOCALCHAINE = QDir::cleanPath(baseFolder);
        if (!LOCALCHAINE.endsWith(u'/'))
            LOCALCHAINE += u'/';
        // Bound before the read, which may throw: the button can then still write a new file at
        // this path.
        FICHFONT = RecordFile(LOCALCHAINE + QStringView(RecordFile::name));
        INFFONT = FICHFONT.readFirst();
        showFromItsStart(Edit1, intToStr(INFFONT.PARTIEENT));
        showFromItsStart(Edit2, floatToStr(INFFONT.PARTIEDEC, m_format));
        showFromItsStart(Edit3, intToStr(INFFONT.UNITEDEC));
    });
}

void TForm1::ListBox1Click() {
    // The row is the value itself: "0.3" stands at row 3 and puts 3 in Edit3.
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    Edit3->setText(intToStr(selected.isEmpty() ? -1 : ListBox1->row(selected.front())));
}

void TForm1::Button1Click() {
    if (m_ending)
        return;
    handle([&] {
        // Filled in a copy, since each conversion may throw: with "12a" in Edit3, INFFONT keeps
        // its old values and the file is not touched.
        GENINFFONT record = INFFONT;
        record.PARTIEENT = strToInt(Edit1->text());
        record.PARTIEDEC = strToFloat(Edit2->text(), m_format);
        record.UNITEDEC = strToInt(Edit3->text());
        INFFONT = record;
        FICHFONT.rewrite(INFFONT);
        MessageDialog::information(this, u"Fichier ValFt.inf reconstruit"_s);
        m_ending = true;
        close();
        QCoreApplication::quit();
    });
}

void TForm1::handle(const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const Failure& failure) {
        message = failure.message();
    } catch (const std::exception& exception) {
        message = QString::fromLocal8Bit(exception.what());
    }
    // A failure in FormCreate comes before the window is shown, so the dialog then has no parent.
    // _Exit ends the process at once, without running destructors.
    if (MessageDialog::error(isVisible() ? this : nullptr, message) == MessageDialog::Answer::Abort)
        std::_Exit(EXIT_FAILURE);
}

} // namespace tavrel
