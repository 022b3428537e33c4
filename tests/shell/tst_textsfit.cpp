// Every text of the three windows fits its box with the fonts this run
// offers: run with exactly the fonts the package depends on, and with
// DejaVu alone, through a fontconfig configuration of the test's own
// (tests/shell/with-fonts.sh).

#include "mainwindow/mainform.h"
#include "platform/windowing/forms.h"
#include "shell/frmabout.h"
#include "shell/openscreen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

using platform::Forms;

namespace {

// What of `widget`'s text does not fit, with the face it was drawn in;
// empty when all of it fits.
QString Overflow(QWidget* widget)
{
    const QString face = QFontInfo(widget->font()).family();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || label->pixmap().isNull() == false)
            return {};
        const QFontMetrics metrics(label->font());
        // Wrapped at blanks: no word may be wider than the box, and the
        // lines not higher.
        for (const QString& word :
             label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > label->contentsRect().width())
                return QStringLiteral("%1: \"%2\" is %3 px wide in %4, the box %5")
                    .arg(label->objectName(), word)
                    .arg(metrics.horizontalAdvance(word))
                    .arg(face)
                    .arg(label->contentsRect().width());
        if (label->heightForWidth(label->width()) > label->height())
            return QStringLiteral("%1 needs %2 px of height in %3, the box %4")
                .arg(label->objectName())
                .arg(label->heightForWidth(label->width()))
                .arg(face)
                .arg(label->height());
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (needed > room.width())
            return QStringLiteral("%1: \"%2\" is %3 px wide in %4, the button has %5")
                .arg(button->objectName(), button->text())
                .arg(needed)
                .arg(face)
                .arg(room.width());
    }
    return {};
}

} // namespace

class TestTextsFit : public QObject {
    Q_OBJECT

private slots:
    void textsFitTheirBoxes_data();
    void textsFitTheirBoxes();
};

void TestTextsFit::textsFitTheirBoxes_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Openscreen") << "Openscreen";
    QTest::newRow("Mainform") << "Mainform";
    QTest::newRow("frmAbout") << "frmAbout";
}

void TestTextsFit::textsFitTheirBoxes()
{
    QFETCH(QString, window);
    QWidget* form =
        window == QLatin1String("Openscreen") ? static_cast<QWidget*>(&Forms<Openscreen>::Load())
        : window == QLatin1String("Mainform") ? static_cast<QWidget*>(&Forms<Mainform>::Load())
                                              : static_cast<QWidget*>(&Forms<frmAbout>::Load());
    QStringList overflows;
    int checked = 0;
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(control) == nullptr &&
            qobject_cast<QPushButton*>(control) == nullptr)
            continue;
        ++checked;
        if (const QString overflow = Overflow(control); !overflow.isEmpty())
            overflows << overflow;
    }
    QVERIFY(checked > 0);
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
