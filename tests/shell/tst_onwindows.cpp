// The windows on Windows itself, with Qt's windows platform plugin: the
// system's drive letters and one that cannot be reached, the labels in the
// system's colours, and which windows have a task bar button.
//
// on-windows.sh runs it under Wine, in a prefix of its own whose system
// colours the test may change and in which the drive letter named by
// ZF_TEST_UNREACHABLE_DRIVE stands for a folder that does not exist.
// Skipped elsewhere.

#include "mainwindow/mainform.h"
#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/files/error.h"
#include "platform/windowing/forms.h"
#include "platform/windowing/msgbox.h"
#include "shell/frmabout.h"
#include "shell/openscreen.h"
#include "shell/startup.h"
#include "testwindows.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using platform::Forms;

namespace {

const char* const kUnreachableVariable = "ZF_TEST_UNREACHABLE_DRIVE";
const char* const kLabelledVariable = "ZF_TEST_LABELLED_DRIVE";

// Set up by on-windows.sh: the test's own prefix, the unreachable letter.
bool InOwnPrefix()
{
    return qEnvironmentVariableIsSet(kUnreachableVariable);
}

#ifdef _WIN32
// System colours that are no system's default, set for the whole run
// before Qt reads the system's palette, and put back after it.
struct TestColour {
    int index;
    COLORREF rgb;
};
constexpr TestColour kTestColours[] = {
    {COLOR_INACTIVEBORDER, RGB(200, 230, 210)}, {COLOR_HIGHLIGHTTEXT, RGB(250, 235, 180)},
    {COLOR_WINDOWTEXT, RGB(30, 50, 90)},        {COLOR_BTNTEXT, RGB(90, 30, 50)},
    {COLOR_BTNFACE, RGB(235, 225, 245)},
};

QColor TestColourOf(int index)
{
    for (const TestColour& colour : kTestColours) {
        if (colour.index == index)
            return QColor(GetRValue(colour.rgb), GetGValue(colour.rgb), GetBValue(colour.rgb));
    }
    return {};
}

class TestColours {
public:
    TestColours()
    {
        for (const TestColour& colour : kTestColours) {
            indices_.push_back(colour.index);
            wanted_.push_back(colour.rgb);
            before_.push_back(GetSysColor(colour.index));
        }
        SetSysColors(static_cast<int>(indices_.size()), indices_.data(), wanted_.data());
    }
    ~TestColours()
    {
        SetSysColors(static_cast<int>(indices_.size()), indices_.data(), before_.data());
    }
    TestColours(const TestColours&) = delete;
    TestColours& operator=(const TestColours&) = delete;

private:
    std::vector<int> indices_;
    std::vector<COLORREF> wanted_;
    std::vector<COLORREF> before_;
};

// Windows' rule: a visible window gets a task bar button unless it is a
// tool window or has an owner and does not ask for one (WS_EX_APPWINDOW).
bool HasTaskbarButton(HWND window)
{
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window) || (ex & WS_EX_TOOLWINDOW) != 0)
        return false;
    return (ex & WS_EX_APPWINDOW) != 0 || GetWindow(window, GW_OWNER) == nullptr;
}
#endif

// What one real message box showed.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Answers the real message boxes as they come up, in order, by clicking the
// button with the given caption, and notes what each of them showed.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QStringList captions) : captions_(std::move(captions))
    {
        connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Look);
        timer_.start(50);
    }

    const std::vector<ShownBox>& Shown() const { return shown_; }

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == answered_)
            return;
        ShownBox seen{box->windowTitle(), box->text(), box->icon(), {}, {}};
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        if (box->defaultButton() != nullptr)
            seen.defaultButton = box->defaultButton()->text();
        shown_.push_back(seen);
        answered_ = box;
        const QString caption = captions_.isEmpty() ? QString() : captions_.takeFirst();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == caption) {
                button->click();
                return;
            }
        }
        box->reject(); // no such button: the test fails on what it noted
    }

    QStringList captions_;
    std::vector<ShownBox> shown_;
    QPointer<QMessageBox> answered_;
    QTimer timer_;
};

} // namespace

class TstOnWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void driveListOffersTheDriveLetters();
    void anUnreachableDriveGivesMessageA();
    void labelsAreReadWhenTheListDropsDownOrDrivesChange();
    void labelsAreInTheSystemColours();
    void taskbarButtons_data();
    void taskbarButtons();

private:
    template <class T> T* Control(QWidget* window, const char* name) const
    {
        T* control = window->findChild<T*>(QLatin1String(name));
        if (control == nullptr)
            qFatal("no control %s", name);
        return control;
    }

    QTemporaryDir dir;
    QString start;
    platform::EndOfProgramHandler previousEnd;
};

void TstOnWindows::init()
{
#ifndef _WIN32
    QSKIP("the drive letters, system colours and task bar are Windows'");
#endif
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        QSKIP("needs Qt's windows platform plugin");
    QVERIFY(dir.isValid());
    start = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    previousEnd = platform::SetEndOfProgramHandler([] {});
}

void TstOnWindows::cleanup()
{
    Forms<frmAbout>::Unload();
    Forms<Openscreen>::Unload();
    Forms<Mainform>::Unload();
    testwindows::FlushDeletes();
    platform::SetEndOfProgramHandler(std::move(previousEnd));
    QDir::setCurrent(start);
}

void TstOnWindows::driveListOffersTheDriveLetters()
{
    if (!InOwnPrefix())
        QSKIP("run by on-windows.sh, which maps a drive letter that cannot be reached");
    const QString unreachable = qEnvironmentVariable(kUnreachableVariable);
    Mainform& form = Forms<Mainform>::Load();
    auto* drives = Control<platform::DriveListBox>(&form, "lstDrives");

    // Wine's C: and Z:, and the letter of a folder that does not exist.
    for (const QString& letter : {QStringLiteral("C:"), QStringLiteral("Z:"), unreachable}) {
        const int at = drives->findData(letter + QLatin1Char('/'));
        QVERIFY2(at >= 0, qPrintable(letter));
        const QRegularExpression shown(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(letter) + R"(( \[.+\])?)"));
        QVERIFY2(shown.match(drives->itemText(at)).hasMatch(), qPrintable(drives->itemText(at)));
    }
    // The folder the test stands in is on C:.
    QCOMPARE(drives->Root(), QString("C:/"));
    QCOMPARE(drives->currentText(), drives->Drive());
}

void TstOnWindows::anUnreachableDriveGivesMessageA()
{
    if (!InOwnPrefix())
        QSKIP("run by on-windows.sh, which maps a drive letter that cannot be reached");
    const QString unreachable = qEnvironmentVariable(kUnreachableVariable);
    Mainform& form = Forms<Mainform>::Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* drives = Control<platform::DriveListBox>(&form, "lstDrives");
    auto* folders = Control<platform::DirListBox>(&form, "lstFolders");
    const QString startDrive = drives->Drive();
    const QString startFolder = folders->Path();

    int error = 0;
    try {
        folders->SetPath(unreachable);
    } catch (const platform::Error& e) {
        error = e.Number();
    }
    QCOMPARE(error, int(platform::errDeviceUnavailable));
    QCOMPARE(folders->Path(), startFolder);

    // Retry while it is still unreachable, then Cancel: back to the start.
    BoxAnswerer answers({QStringLiteral("Wiederholen"), QStringLiteral("Abbrechen")});
    const QString text = drives->itemText(drives->findData(unreachable + QLatin1Char('/')));
    drives->SetDrive(text);

    QCOMPARE(answers.Shown().size(), std::size_t(2));
    for (const ShownBox& box : answers.Shown()) {
        QCOMPARE(box.title, QString("Zeichenfluss"));
        QCOMPARE(box.text, text + " ist nicht erreichbar");
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList({"Wiederholen", "Abbrechen"}));
        QCOMPARE(box.defaultButton, QString("Wiederholen"));
    }
    QCOMPARE(drives->Drive(), startDrive);
    QCOMPARE(folders->Path(), startFolder);
}

void TstOnWindows::labelsAreReadWhenTheListDropsDownOrDrivesChange()
{
#ifdef _WIN32
    // Wine keeps a drive's label for the whole session of its server, so a
    // label changed meanwhile cannot be seen here; what is seen is that each
    // way of reading the drives gives the disk's label.
    const QString labelled = qEnvironmentVariable(kLabelledVariable);
    if (!InOwnPrefix() || labelled.isEmpty())
        QSKIP("run by on-windows.sh, which maps a drive letter with a label");
    Mainform& form = Forms<Mainform>::Load();
    auto* drives = Control<platform::DriveListBox>(&form, "lstDrives");
    auto* folders = Control<platform::DirListBox>(&form, "lstFolders");
    const auto shown = [&] { return drives->itemText(drives->findData(labelled + "/")); };
    QCOMPARE(shown(), labelled + " [ALT]");

    QVERIFY(QDir().mkpath(dir.path() + "/Kunden"));
    folders->SetPath(dir.path() + "/Kunden");
    QCOMPARE(QDir::fromNativeSeparators(folders->Path()), dir.path() + "/Kunden");
    QCOMPARE(shown(), labelled + " [ALT]");

    drives->showPopup();
    drives->hidePopup();
    QCOMPARE(shown(), labelled + " [ALT]");

    // The system's report of a change of drives is handled once control is
    // back in the event loop.
    SendMessageW(reinterpret_cast<HWND>(form.winId()), WM_DEVICECHANGE,
                 0x0007 /* DBT_DEVNODES_CHANGED */, 0);
    QCoreApplication::processEvents();
    QCOMPARE(shown(), labelled + " [ALT]");
    QCOMPARE(drives->Root(), QString("C:/"));
#endif
}

void TstOnWindows::labelsAreInTheSystemColours()
{
#ifdef _WIN32
    if (!InOwnPrefix())
        QSKIP("run by on-windows.sh, in a prefix whose colours the test may change");
    Mainform& form = Forms<Mainform>::Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.palette().color(QPalette::Window), TestColourOf(COLOR_BTNFACE));
    const QColor text = TestColourOf(COLOR_WINDOWTEXT);
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
        QLabel* label = Control<QLabel>(&form, name);
        const QByteArray which(name);
        QCOMPARE(label->palette().color(QPalette::Window),
                 TestColourOf(which == "Label4" ? COLOR_HIGHLIGHTTEXT : COLOR_INACTIVEBORDER));
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 which == "Label3" ? QColor(255, 0, 0) : text);
        // As painted, away from the text at the label's right end.
        const QImage shot = label->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2),
                 label->palette().color(QPalette::Window));
    }
#endif
}

void TstOnWindows::taskbarButtons_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("button");
    QTest::newRow("splash") << "Openscreen" << false;
    QTest::newRow("main window") << "Mainform" << true;
    QTest::newRow("information window") << "frmAbout" << false;
}

void TstOnWindows::taskbarButtons()
{
#ifdef _WIN32
    QFETCH(QString, window);
    QFETCH(bool, button);
    shell::SetUpApplication();
    QWidget* shown = nullptr;
    if (window == "Openscreen")
        shown = &Forms<Openscreen>::Load(); // shows itself
    else if (window == "Mainform")
        shown = &Forms<Mainform>::Show();
    else
        shown = &Forms<frmAbout>::Show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    const auto handle = reinterpret_cast<HWND>(shown->winId());
    QCOMPARE(HasTaskbarButton(handle), button);
    // Kept off by a hidden owner, which ties it to none of the other windows.
    if (const HWND owner = GetWindow(handle, GW_OWNER); owner != nullptr)
        QVERIFY(!IsWindowVisible(owner));
#endif
}

int main(int argc, char* argv[])
{
#ifdef _WIN32
    std::optional<TestColours> colours;
    if (InOwnPrefix())
        colours.emplace();
#endif
    QApplication app(argc, argv);
    TstOnWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onwindows.moc"
