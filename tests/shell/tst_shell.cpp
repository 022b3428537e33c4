// Start-up, the splash window, the information window and how the program
// ends, on the offscreen platform.

#include "mainwindow/mainform.h"
#include "msgboxrecorder.h"
#include "platform/desktop/frame.h"
#include "platform/windowing/dialogkeys.h"
#include "platform/windowing/forms.h"
#include "platform/windowing/layout.h"
#include "shell/controls.h"
#include "shell/frmabout.h"
#include "shell/openscreen.h"
#include "shell/startup.h"
#include "testwindows.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using platform::Forms;

using testwindows::CloseByTitleBar;
using testwindows::FlushDeletes;

namespace {

// Class names of the visible windows, sorted.
QStringList VisibleWindows()
{
    QStringList names;
    // Hidden top-level windows are in Qt's list too, such as the main window while the splash is
    // up, so visibility is asked of each.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            names << QString::fromLatin1(widget->metaObject()->className());
    }
    // QStringList sorts by character code, capitals first: "Mainform" comes before "frmAbout".
    // Expected lists have to be sorted the same way before they are compared.
    names.sort();
    return names;
}

// Counts the living widgets of class T, hidden ones included. A form that is unloaded but still
// waits for its deferred deletion counts as well, so call FlushDeletes() first where that matters.
template <class T> int Instances()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qobject_cast<T*>(widget) != nullptr ? 1 : 0;
    return count;
}

bool IsCentredOnScreen(const QWidget* window)
{
    // The frame with its title bar is measured, not the client area, against the part of the
    // screen that task bars and the like leave free.
    const QPoint offset =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    // Centres are whole pixels, so an odd size or an odd remainder shifts them a little. An offset
    // of (1, 1) adds up to 2 and passes; (2, 1) adds up to 3 and fails.
    return offset.manhattanLength() <= 2;
}

// What main() does after creating the application.
void Start()
{
    // The set-up comes before the first window, as in the program. Loading the splash also shows
    // it and loads the main window behind it, still hidden; startUp() checks both.
    shell::SetUpApplication();
    Forms<Openscreen>::Load();
}

// QVERIFY returns from this helper alone when it fails: the failure is recorded, but the calling
// test goes on with its next line.
void PressStarten()
{
    QVERIFY(Forms<Openscreen>::IsLoaded());
    Forms<Openscreen>::Instance()->Command1->click();
}

// A click on the main window's button `help`; false when the main window
// shows no such button.
bool PressHelp()
{
    // Instance() looks without loading, so a main window already closed gives nullptr here instead
    // of coming back by accident.
    Mainform* main = Forms<Mainform>::Instance();
    auto* help = main != nullptr ? main->findChild<QPushButton*>(QStringLiteral("help")) : nullptr;
    if (help == nullptr || !help->isVisible() ||
        help->text() != QLatin1String("Information und Hilfe"))
        return false;
    // A real mouse event on the middle of the button, unlike click(), which the other steps call
    // on the button directly.
    QTest::mouseClick(help, Qt::LeftButton);
    return true;
}

// Steps of a run: "Starten", "help", "OK", "Esc", "close splash", "close
// main", "close about".
bool RunStep(const QString& step)
{
    // A step whose window is not there returns false, so that a sequence which has gone wrong is
    // reported at the step concerned and does not run on unnoticed.
    if (step == QLatin1String("Starten")) {
        if (!Forms<Openscreen>::IsLoaded())
            return false;
        Forms<Openscreen>::Instance()->Command1->click();
    } else if (step == QLatin1String("help")) {
        return PressHelp();
    } else if (step == QLatin1String("OK") || step == QLatin1String("Esc")) {
        // OK and Esc both need the information window. Esc goes to the widget that holds the focus
        // inside it, or to the window itself where none does, and so takes the path a key press
        // from the keyboard takes.
        frmAbout* about = Forms<frmAbout>::Instance();
        if (about == nullptr)
            return false;
        if (step == QLatin1String("OK"))
            about->cmdOK->click();
        else
            QTest::keyClick(about->focusWidget() ? about->focusWidget() : about, Qt::Key_Escape);
    } else if (step == QLatin1String("close splash")) {
        return CloseByTitleBar(Forms<Openscreen>::Instance());
    } else if (step == QLatin1String("close main")) {
        return CloseByTitleBar(Forms<Mainform>::Instance());
    } else if (step == QLatin1String("close about")) {
        return CloseByTitleBar(Forms<frmAbout>::Instance());
    } else {
        // An unknown word fails, so a misspelt step in a table cannot pass as one that did
        // nothing.
        return false;
    }
    return true;
}

// Loads the window named in a table row and hands it back as a plain QWidget; an unknown name
// gives nullptr. Several tests cast the result to platform::Form with static_cast, which checks
// nothing at run time, so a class added here has to derive from platform::Form.
QWidget* LoadedWindow(const QString& name)
{
    if (name == QLatin1String("Openscreen"))
        return &Forms<Openscreen>::Load();
    if (name == QLatin1String("frmAbout"))
        return &Forms<frmAbout>::Load();
    if (name == QLatin1String("Mainform"))
        return &Forms<Mainform>::Load();
    return nullptr;
}

// "Role: name" of `item` and of its visible children, one level down, in
// the order a screen reader walks them.
QStringList AccessibleRows(QAccessibleInterface* item)
{
    // Gives a role its enumerator's name, such as "StaticText", so that the tables can hold
    // readable text instead of numbers.
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const auto row = [&roles](QAccessibleInterface* entry) {
        return QString::fromLatin1(roles.valueToKey(entry->role())) + QStringLiteral(": ") +
               entry->text(QAccessible::Name);
    };
    // The window's own row comes first, without the two spaces that mark its children.
    QStringList rows{row(item)};
    for (int i = 0; i < item->childCount(); ++i) {
        QAccessibleInterface* child = item->child(i);
        // Hidden children are left out, since the tables list what a user of a screen reader
        // meets; a null entry is passed over before its state is asked.
        if (child != nullptr && !child->state().invisible)
            rows << QStringLiteral("  ") + row(child);
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after each test and each row of its table. A slot ending in _data fills the table of
// the test of the same name and is not a test itself. Since every test starts with no form loaded,
// none may rely on what an earlier one left open.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void application();
    void startUp();
    void starten_data();
    void starten();
    void splashCloseButtonEndsTheProgram();
    void lifecycle_data();
    void lifecycle();
    void theEventLoopEndsWithTheLastWindow_data();
    void theEventLoopEndsWithTheLastWindow();

    void aboutIsOneWindow();
    void aboutKeys_data();
    void aboutKeys();
    void aboutFocusOrder();
    void aboutReopensCentred();
    void aboutGetsTheFocusWhenTheMainWindowCloses();
    void keys_data();
    void keys();

    void frames_data();
    void frames();
    void fixedWindowsComeBackWhenMinimised_data();
    void fixedWindowsComeBackWhenMinimised();
    void labels_data();
    void labels();
    void picturesAndLines();
    void accessibility_data();
    void accessibility();
    void accessibilityTree_data();
    void accessibilityTree();
    void picturesForTheScreensScale_data();
    void picturesForTheScreensScale();
    void picturesTakeTheFocusVisibly_data();
    void picturesTakeTheFocusVisibly();

private:
    // How often the program's end was reported during the current test. Tests compare it with 0 or
    // 1, so an end reported twice fails as well as one that is missing.
    int endCalls_ = 0;
    // The handler found by init(), kept so that cleanup() can put it back.
    platform::EndOfProgramHandler previousEnd_;
};

// Puts a counter in place of the handler for the program's end, so that closing the last window
// can be observed without ending the test run. Tests that need the real end take the counter out
// again (theEventLoopEndsWithTheLastWindow).
void TestShell::init()
{
    endCalls_ = 0;
    previousEnd_ = platform::SetEndOfProgramHandler([this] { ++endCalls_; });
}

// Also runs after a test that failed halfway, so it unloads whatever may still be open. The forms
// go while the test's own handler is still set: an end reported by this unloading then reaches the
// counter and not the handler that is put back afterwards.
void TestShell::cleanup()
{
    Forms<frmAbout>::Unload();
    Forms<Openscreen>::Unload();
    Forms<Mainform>::Unload();
    // Unloaded forms are destroyed by deferred deletion. Without this, Instances() in the next
    // test could still count them.
    FlushDeletes();
    platform::SetEndOfProgramHandler(std::move(previousEnd_));
    // A form that outlives its test would change the next one's result, so it is reported here, at
    // the test that left it.
    QCOMPARE(platform::LoadedFormCount(), 0);
}

// ---- Start-up and splash ---------------------------------------------

void TestShell::application()
{
    shell::SetUpApplication();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Zeichenfluss"));
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.0.0.0"));

    // 16 px, and drawn afresh for screens scaled by 1.5 and 2.
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32)}));
    for (const QSize& size : icon.availableSizes()) {
        // Each size is asked for by itself and must come back at that size: 16 times 1.5 is 24, 16
        // times 2 is 32.
        const QImage drawn = icon.pixmap(size).toImage();
        QCOMPARE(drawn.size(), size);
        QVERIFY(!drawn.hasAlphaChannel());
        // A blank or plain black picture would count as greyscale; this asks for a picture that
        // has colours in it.
        QVERIFY(!drawn.isGrayscale());
    }
    const QImage image = icon.pixmap(16, 16).toImage();

    // Every window carries it, the main window too.
    Start();
    // The pointers are of three different classes, so the list names their common base. The
    // information window is loaded on the spot, and the 16 px images are compared because two
    // QIcon objects cannot be compared by their content.
    for (QWidget* window : std::initializer_list<QWidget*>{
             Forms<Openscreen>::Instance(), Forms<Mainform>::Instance(), &Forms<frmAbout>::Load()})
        QCOMPARE(window->windowIcon().pixmap(16, 16).toImage(), image);
}

// The state right after the start: the splash alone is visible and centred, and exactly one main
// window is already loaded but hidden. The rest walks the splash with the keyboard and ends by
// checking that nothing has changed.
void TestShell::startUp()
{
    Start();

    Openscreen* splash = Forms<Openscreen>::Instance();
    QVERIFY(splash != nullptr);
    QCOMPARE(VisibleWindows(), QStringList{"Openscreen"});
    QVERIFY(IsCentredOnScreen(splash));
    QVERIFY(Forms<Mainform>::IsLoaded());
    QVERIFY(!Forms<Mainform>::Instance()->isVisible());
    QCOMPARE(Instances<Mainform>(), 1);

    // The application has a focus widget just while one of its windows is active, so the
    // activation has to be awaited before the focus is compared.
    QVERIFY(QTest::qWaitForWindowActive(splash));
    QCOMPARE(QApplication::focusWidget(), splash->Command1);
    // Two presses of Tab lead from the button to the picture and back, which shows that the splash
    // has these two stops and no others.
    QTest::keyClick(splash, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), splash->Picture1);
    QTest::keyClick(splash, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), splash->Command1);
    QCOMPARE(platform::DefaultButton(splash), nullptr);
    QCOMPARE(platform::CancelButton(splash), nullptr);

    // Esc, and Enter away from the button, do nothing: the splash has
    // neither a cancel nor a default button (keys tests the button itself).
    QTest::keyClick(splash->Command1, Qt::Key_Escape);
    splash->Picture1->setFocus();
    QTest::keyClick(splash->Picture1, Qt::Key_Return);
    QCOMPARE(VisibleWindows(), QStringList{"Openscreen"});
    QCOMPARE(endCalls_, 0);
}

void TestShell::starten_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("Space on the focused button") << true;
}

void TestShell::starten()
{
    QFETCH(bool, byKeyboard);

    Start();
    // QPointers, as they turn null when their object is destroyed; a plain pointer could not tell
    // a splash that is gone from one that is still there.
    const QPointer<Openscreen> splash = Forms<Openscreen>::Instance();
    const QPointer<Mainform> main = Forms<Mainform>::Instance();
    if (byKeyboard) {
        QVERIFY(QTest::qWaitForWindowActive(splash));
        // Sent to whatever has the focus, not to Command1 by name, so the row also fails if the
        // button does not have the focus from the start.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else {
        PressStarten();
    }

    // Unloading takes effect at once for Forms, while the object itself lives on until its
    // deferred deletion. That is why the QPointer is checked further down, after FlushDeletes().
    QVERIFY(!Forms<Openscreen>::IsLoaded());
    QCOMPARE(Forms<Mainform>::Instance(), main.data()); // the same window: no second Load
    QCOMPARE(Instances<Mainform>(), 1);
    QCOMPARE(VisibleWindows(), QStringList{"Mainform"});
    QVERIFY(IsCentredOnScreen(main));
    FlushDeletes();
    QVERIFY(splash.isNull());
    // The splash went while the main window was loaded, so there is no end to report.
    QCOMPARE(endCalls_, 0);
}

// The main window is loaded but hidden while the splash is up. Closing the splash has to take it
// along, or an invisible form would keep the program running.
void TestShell::splashCloseButtonEndsTheProgram()
{
    Start();
    const QPointer<Mainform> main = Forms<Mainform>::Instance();
    QVERIFY(CloseByTitleBar(Forms<Openscreen>::Instance()));

    QCOMPARE(platform::LoadedFormCount(), 0);
    QCOMPARE(endCalls_, 1);
    FlushDeletes();
    QVERIFY(main.isNull());
}

// Each row is a whole run from a fresh start. The program ends when no form is loaded any more,
// whichever window goes last: with "Starten", "help", "close main" the information window is left
// and nothing ends; "close about" after that ends it.
void TestShell::lifecycle_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("visible"); // after the last step
    QTest::addColumn<bool>("ends");           // with the last step, and not before

    QTest::newRow("splash") << QStringList{} << QStringList{"Openscreen"} << false;
    QTest::newRow("splash closed") << QStringList{"close splash"} << QStringList{} << true;
    QTest::newRow("working") << QStringList{"Starten"} << QStringList{"Mainform"} << false;
    QTest::newRow("working with information")
        << QStringList{"Starten", "help"} << QStringList{"Mainform", "frmAbout"} << false;
    QTest::newRow("main window closed")
        << QStringList{"Starten", "close main"} << QStringList{} << true;
    QTest::newRow("information closed by OK, then the main window")
        << QStringList{"Starten", "help", "OK", "close main"} << QStringList{} << true;
    QTest::newRow("last window: information outlives the main window")
        << QStringList{"Starten", "help", "close main"} << QStringList{"frmAbout"} << false;
    QTest::newRow("last window closed")
        << QStringList{"Starten", "help", "close main", "close about"} << QStringList{} << true;
    QTest::newRow("last window closed by Esc")
        << QStringList{"Starten", "help", "close main", "Esc"} << QStringList{} << true;
    QTest::newRow("information opened and closed twice")
        << QStringList{"Starten", "help", "Esc", "help", "close about"} << QStringList{"Mainform"}
        << false;
}

void TestShell::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, visible);
    QFETCH(bool, ends);

    Start();
    // The end must come with the last step and no sooner. For "Starten", "close main" the counter
    // has to be 0 after "Starten" and is compared with 1 after the loop. The row without steps
    // skips the loop and checks the start itself.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QVERIFY2(RunStep(steps[i]), qPrintable(steps[i]));
        if (i + 1 < steps.size())
            QVERIFY2(endCalls_ == 0, qPrintable(QStringLiteral("ended at ") + steps[i]));
    }
    // VisibleWindows() returns a sorted list, so rows may name their windows in whatever order
    // reads best.
    visible.sort();
    QCOMPARE(VisibleWindows(), visible);
    QCOMPARE(endCalls_, ends ? 1 : 0);
    // Ties the reported end to the number of loaded forms: it has to be zero exactly in the rows
    // that end, so a hidden form left over fails here.
    QCOMPARE(platform::LoadedFormCount() == 0, ends);
    QVERIFY(!Forms<Openscreen>::IsLoaded() || steps.isEmpty()); // the splash never comes back
}

// One row for an end before the main window was ever shown and one for an end by the window that
// outlives it.
void TestShell::theEventLoopEndsWithTheLastWindow_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("close button of the splash") << QStringList{"close splash"};
    QTest::newRow("information closed after the main window")
        << QStringList{"Starten", "help", "close main", "OK"};
}

// The lifecycle test counts reports of the end; this one runs the real event loop and checks that
// it returns by itself with status 0.
void TestShell::theEventLoopEndsWithTheLastWindow()
{
    QFETCH(QStringList, steps);

    // An empty handler takes out the counter set by init(), so that the end acts on the event
    // loop. cleanup() puts the earlier handler back as usual.
    platform::SetEndOfProgramHandler({});
    Start();
    QStringList failed;
    // The steps have to run inside exec(): a request to quit made before the loop starts has no
    // effect, and exec() would then wait on. Capturing locals by reference works because exec() is
    // called in the same function, while they still exist.
    QTimer::singleShot(0, this, [&] {
        for (const QString& step : steps) {
            if (!RunStep(step))
                failed << step;
        }
    });
    // Should the last window not end the loop, this does after 30 seconds, with status 2, so that
    // the comparison with 0 fails instead of the test hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(2); });
    watchdog.start(30000);

    QCOMPARE(QCoreApplication::exec(), 0);
    // Checked after the loop, since a failing check inside the timer's function would return from
    // that function and not from the test.
    QCOMPARE(failed, QStringList{});
    QCOMPARE(platform::LoadedFormCount(), 0);
}

// ---- Information window ----------------------------------------------

void TestShell::aboutIsOneWindow()
{
    Start();
    PressStarten();
    QVERIFY(PressHelp());
    frmAbout* about = Forms<frmAbout>::Instance();
    QVERIFY(about != nullptr);
    QVERIFY(about->isVisible());
    QVERIFY(IsCentredOnScreen(about));
    // Activation arrives through the event loop some time after the window is shown, so it is
    // tried repeatedly and not compared once.
    QTRY_COMPARE(QApplication::activeWindow(), about);

    // The main window stays usable: a click on its conversion button asks
    // for a file. That the click also brings it in front is the window
    // manager's work; nothing of the information window stops it (not
    // transient for the main window, no dialog type where the window manager
    // would take it for one of the program's, not on top). The real-window
    // run checks it under real window managers.
    about->move(about->pos() + QPoint(40, 30));
    // The position off the centre, read back to be compared after the help button is pressed
    // again: a window that was centred anew or made anew would not stand here.
    const QPoint moved = about->pos();
    Mainform* main = Forms<Mainform>::Instance();
    auto* convert = main->findChild<QPushButton*>(QStringLiteral("cmdConverttoUTF8"));
    QVERIFY(convert != nullptr);
    {
        // In a block of its own, so that the recorder is gone before the rest of the test and
        // holds the message of this one click.
        platform::MsgBoxRecorder boxes;
        QTest::mouseClick(convert, Qt::LeftButton);
        QCOMPARE(boxes.Calls().size(), std::size_t{1});
        QCOMPARE(boxes.Calls()[0].title, QStringLiteral("Keine Datei ausgewählt"));
    }
#ifdef _WIN32
    // Owned, to stay off the task bar, by a hidden window of its own.
    const QWindow* owner = about->windowHandle()->transientParent();
    QVERIFY(owner == nullptr || (owner != main->windowHandle() && !owner->isVisible()));
#else
    QCOMPARE(about->windowHandle()->transientParent(), nullptr);
    QCOMPARE(about->windowType(), Qt::Window);
#endif
    QVERIFY(!about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Help brings the same information window back, where it was.
    QVERIFY(PressHelp());
    // Pressed a second time while the information window is already in front: that must neither
    // open another one nor close it.
    QVERIFY(PressHelp());
    QCOMPARE(Forms<frmAbout>::Instance(), about);
    QCOMPARE(Instances<frmAbout>(), 1);
    QCOMPARE(about->pos(), moved);
    QTRY_COMPARE(QApplication::activeWindow(), about);
    // Without a parent window the main window's end does not take the information window along,
    // which the lifecycle rows depend on.
    QCOMPARE(about->parentWidget(), nullptr);
    QCOMPARE(about->windowModality(), Qt::NonModal);
}

// Key_Return is the main Enter key and Key_Enter the one on the keypad. Qt reports them as
// different keys, so both have a row where the focus is away from the button.
void TestShell::aboutKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Return);
    QTest::newRow("Space on OK") << "cmdOK" << int(Qt::Key_Space);
    QTest::newRow("Esc on OK") << "cmdOK" << int(Qt::Key_Escape);
    QTest::newRow("Enter on the banner") << "picIcon" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on the banner") << "picIcon" << int(Qt::Key_Enter);
    QTest::newRow("Esc on the banner") << "picIcon" << int(Qt::Key_Escape);
}

void TestShell::aboutKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);

    Start();
    PressStarten();
    QVERIFY(PressHelp());
    frmAbout* about = Forms<frmAbout>::Instance();
    QVERIFY(QTest::qWaitForWindowActive(about));
    // Found by object name, so the names in the table have to match those the form gives its
    // controls.
    auto* target = about->findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    // Without this wait the key could go to a control that does not have the focus yet, and the
    // row would test something else than it says.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(!Forms<frmAbout>::IsLoaded());
    QCOMPARE(VisibleWindows(), QStringList{"Mainform"});
}

// OK is both the default and the cancel button, which is what lets Enter and Esc close the window
// from the banner too. Tab goes round between OK and the banner.
void TestShell::aboutFocusOrder()
{
    frmAbout& about = Forms<frmAbout>::Show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QCOMPARE(QApplication::focusWidget(), about.cmdOK);
    QCOMPARE(platform::DefaultButton(&about), about.cmdOK);
    QCOMPARE(platform::CancelButton(&about), about.cmdOK);
    QTest::keyClick(&about, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about.picIcon);
    QTest::keyClick(&about, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about.cmdOK);
}

void TestShell::aboutReopensCentred()
{
    frmAbout& first = Forms<frmAbout>::Show();
    const QPointer<frmAbout> guard(&first);
    first.move(first.pos() + QPoint(-70, 50));
    // Makes sure that the move took effect: it shifts the centre by 70 + 50 = 120, far beyond the
    // 2 that IsCentredOnScreen() allows. Otherwise the last check would prove nothing.
    QVERIFY(!IsCentredOnScreen(&first));
    first.cmdOK->click();
    FlushDeletes();
    // The first window is really destroyed, so the second is a new one and starts in the centre. A
    // window that is still open keeps its place instead, as aboutIsOneWindow() checks.
    QVERIFY(guard.isNull());

    frmAbout& second = Forms<frmAbout>::Show();
    QVERIFY(second.isVisible());
    QVERIFY(IsCentredOnScreen(&second));
}

// Some window managers (xfwm4) give the focus to no window when the active
// one closes; the information window takes it, so that Esc reaches it.
void TestShell::aboutGetsTheFocusWhenTheMainWindowCloses()
{
    Start();
    PressStarten();
    QVERIFY(PressHelp());
    frmAbout* about = Forms<frmAbout>::Instance();
    Mainform* main = Forms<Mainform>::Instance();
    // The main window has to be the active one when it closes; otherwise the information window
    // would already have the focus and nothing would be tested.
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    QVERIFY(!Forms<Mainform>::IsLoaded());
    QTRY_COMPARE(QApplication::activeWindow(), about);
    // Goes to the widget that has the focus at this moment, not to one picked by the test, so it
    // shows that the keyboard really reaches the information window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(platform::LoadedFormCount(), 0);
    QCOMPARE(endCalls_, 1);
}

// Enter and Space press the focused command button in every window; in
// the splash and the main window nothing else takes Enter or Esc, in the
// information window both press OK wherever the focus is (see aboutKeys).
void TestShell::keys_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // One of the phrases that keys() knows. A phrase unknown to it is treated like "nothing", so a
    // misspelt one makes a wrong expectation and not an error.
    QTest::addColumn<QString>("outcome");

    const int enter = Qt::Key_Return;
    const int keypad = Qt::Key_Enter;
    const int space = Qt::Key_Space;
    const int esc = Qt::Key_Escape;
    // Builds the row's name from its values, for example "Openscreen Esc on Picture1", so that
    // names and contents cannot drift apart.
    const auto row = [](const QString& window, const char* focus, int key, const char* outcome) {
        const char* keyName = key == Qt::Key_Return  ? "Enter"
                              : key == Qt::Key_Enter ? "keypad Enter"
                              : key == Qt::Key_Space ? "Space"
                                                     : "Esc";
        QTest::addRow("%s %s on %s", qPrintable(window), keyName, focus)
            << window << focus << key << outcome;
    };
    for (const int key : {enter, keypad, space})
        row("Openscreen", "Command1", key, "Starten");
    row("Openscreen", "Command1", esc, "nothing");
    row("Openscreen", "Picture1", enter, "nothing");
    row("Openscreen", "Picture1", esc, "nothing");
    for (const int key : {enter, space}) {
        row("Mainform", "cmdConverttoUTF8", key, "no file chosen");
        row("Mainform", "help", key, "information");
        row("Mainform", "cmdExit", key, "main window closed");
    }
    row("Mainform", "cmdExit", keypad, "main window closed");
    row("Mainform", "help", esc, "nothing");
    // The lists have no use for these keys and pass them on. As the main window must have no
    // button that takes them from there, pressing Enter in the file list starts no conversion.
    for (const char* list : {"lstFiles", "lstDrives", "lstFolders"}) {
        for (const int key : {enter, keypad, esc})
            row("Mainform", list, key, "nothing");
    }
}

void TestShell::keys()
{
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);

    Start();
    if (window == QLatin1String("Mainform"))
        PressStarten();
    // The two branches have different pointer types; the cast gives the expression the common type
    // QWidget*.
    QWidget* form = window == QLatin1String("Mainform")
                        ? static_cast<QWidget*>(Forms<Mainform>::Instance())
                        : Forms<Openscreen>::Instance();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* target = form->findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // In place before the key is pressed, so that a message box raised by it is recorded.
    platform::MsgBoxRecorder boxes;
    QTest::keyClick(target, Qt::Key(key));

    // The expected windows are worked out from the outcome. On the splash, "Starten" leaves the
    // main window and "nothing" leaves the splash; on the main window, "information" adds
    // frmAbout, and "main window closed" empties the list, which also means one report of the end.
    QStringList visible{"Mainform"};
    if (outcome == QLatin1String("Starten"))
        QVERIFY(!Forms<Openscreen>::IsLoaded());
    else if (window == QLatin1String("Openscreen"))
        visible = QStringList{"Openscreen"};
    if (outcome == QLatin1String("information"))
        visible << "frmAbout";
    if (outcome == QLatin1String("main window closed"))
        visible.clear();
    visible.sort();
    QCOMPARE(VisibleWindows(), visible);
    // Compared in every row, so a message box that comes up where none is expected fails too.
    QCOMPARE(boxes.Calls().size(),
             std::size_t{outcome == QLatin1String("no file chosen") ? 1u : 0u});
    if (!boxes.Calls().empty())
        QCOMPARE(boxes.Calls()[0].title, QStringLiteral("Keine Datei ausgewählt"));
    QCOMPARE(endCalls_, outcome == QLatin1String("main window closed") ? 1 : 0);
}

// ---- Layouts ---------------------------------------------------------

void TestShell::frames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<QString>("title");

    // The splash's title is a single space, not an empty text; its accessible name is a different
    // one (see accessibilityTree_data).
    QTest::newRow("Openscreen") << "Openscreen" << QSize(568, 288) << " ";
    QTest::newRow("frmAbout") << "frmAbout" << QSize(605, 622) << "Information & Hilfe";
}

void TestShell::frames()
{
    QFETCH(QString, window);
    QFETCH(QSize, clientSize);
    QFETCH(QString, title);

    QWidget* form = LoadedWindow(window);
    QVERIFY(form != nullptr);
    static_cast<platform::Form*>(form)->ShowModeless();
    QCOMPARE(form->size(), clientSize);
    // Minimum and maximum equal to the size are what keeps the user from resizing the window.
    QCOMPARE(form->minimumSize(), clientSize);
    QCOMPARE(form->maximumSize(), clientSize);
    QCOMPARE(form->windowTitle(), title);
    QVERIFY(IsCentredOnScreen(form));

    // The window type takes up several bits of the flags, so it is cut out with the mask before it
    // is compared; testing a single bit would confuse related types.
    const Qt::WindowFlags flags = form->windowFlags();
#ifdef _WIN32
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog); // Windows' dialog frame
#else
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // no dialog of the program's group
    QCOMPARE(form->windowHandle()->transientParent(), nullptr);
#endif
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(platform::IsKeptOffTaskbar(form));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(form->autoFillBackground());
    QVERIFY(!form->windowIcon().isNull());
}

void TestShell::fixedWindowsComeBackWhenMinimised_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Openscreen") << "Openscreen";
    QTest::newRow("frmAbout") << "frmAbout";
}

// A window manager may minimise them anyway (openbox draws the button,
// fluxbox keeps Iconify); without a task bar button they would be lost.
void TestShell::fixedWindowsComeBackWhenMinimised()
{
    QFETCH(QString, window);

    auto* form = static_cast<platform::Form*>(LoadedWindow(window));
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Minimised through the QWindow and not through the widget's own showMinimized(), so that the
    // form has to notice a change it did not ask for.
    form->windowHandle()->showMinimized(); // as the window manager's request arrives
    // The native window and the widget each keep a state of their own, and both have to be back to
    // normal.
    QTRY_VERIFY(form->windowHandle()->windowState() == Qt::WindowNoState && !form->isMinimized());
    QTest::qWait(100); // and it stays so
    QCOMPARE(form->windowState(), Qt::WindowNoState);
    QCOMPARE(form->windowHandle()->windowState(), Qt::WindowNoState);
    QVERIFY(form->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), form);
    // The restored window must still have its fixed size.
    QCOMPARE(form->size(), form->minimumSize());
}

void TestShell::labels_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    // Position and size in twips, 1440 to the inch. At 96 dots per inch that is 15 to the pixel:
    // the first row, 240, 1440, 8055, 495, is then a box of 537 by 33 pixels at (16, 96).
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("pattern"); // the whole text
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour"); // invalid: the default text colour
    QTest::addColumn<bool>("white");    // own white background, else transparent

    // For texts that must match to the letter: full stops, brackets and slashes lose their meaning
    // in the pattern. fromUtf8 keeps the umlauts whole.
    const auto exact = [](const char* text) {
        return QRegularExpression::escape(QString::fromUtf8(text));
    };
    // A QColor made without values is invalid, which labels() takes as "the default text colour".
    // Black is given by name where a label has to be black even if that default is another colour.
    const QColor standard;
    const QColor black(0, 0, 0);
    const QColor red(255, 0, 0);

    const QString s = QStringLiteral("Openscreen");
    QTest::newRow("Openscreen Label1")
        << s << "Label1" << QRect(240, 1440, 8055, 495)
        << exact("Zeichenfluss für das Quellmark System") << 15.75 << true << standard << false;
    QTest::newRow("Openscreen Label2")
        << s << "Label2" << QRect(240, 2400, 3615, 375) << exact("Daten Import leicht gemacht!")
        << 9.75 << true << standard << false;
    // [^.]* cannot cross a full stop, so the pattern accepts exactly two sentences with the
    // wording in this order: a third one, or text after the last full stop, fails.
    QTest::newRow("Openscreen Label4 liability, two sentences")
        << s << "Label4" << QRect(240, 3120, 7935, 495)
        << "[^.]*eigene Gefahr[^.]*\\.[^.]*Haftung[^.]*Talvena[^.]*ausgeschlossen\\." << 8.25
        << false << standard << true;
    // The year is left open as four digits, so the row need not change with it.
    QTest::newRow("Openscreen Label3 copyright, then the web address")
        << s << "Label3" << QRect(240, 3960, 8055, 375)
        << "Copyright © \\d{4} Talvena .* www\\.talvena\\.example" << 8.25 << false << standard
        << false;

    const QString a = QStringLiteral("frmAbout");
    // The information window's labels share 8.25 points, normal weight and a white background of
    // their own. The helper fills these in and leaves place, text and, where needed, colour to the
    // row.
    const auto about = [&](const char* name, QRect twips, const QString& pattern,
                           QColor colour = QColor()) {
        QTest::addRow("frmAbout %s", name)
            << a << name << twips << pattern << 8.25 << false << colour << true;
    };
    about(
        "Label1", {120, 2400, 8775, 495},
        ".*kostenlos.*Quellmark.*|.*Quellmark.*kostenlos.*unverändert kopiert und weitergegeben.*");
    about("Label2", {120, 2880, 8775, 1215}, ".*keine Gewähr.*Haftung für Schäden jeder Art.*");
    about("lblDisclaimer", {120, 4080, 8790, 705}, ".*Nutzung.*Bedingungen.*auf Anfrage.*", red);
    about("lblTitle", {120, 4920, 8565, 240},
          exact("Bei Fragen, Wünschen oder Hinweisen wenden Sie sich bitte an Talvena:"), black);
    about("Label3", {1920, 5280, 5055, 255}, "Talvena \\S.*");
    about("Label4", {1920, 5520, 5055, 255}, "\\D+ \\d+[a-z]?");
    about("Label5", {1920, 5760, 5055, 255}, "\\d{5} \\S.*");
    about("Label6", {1920, 6000, 5055, 255}, "[a-z]+@talvena\\.example");
    // Reserved for film and television: reaches nobody.
    about("Label7", {1920, 6240, 5175, 255}, exact("Tel.: ") + "030 23125 \\d{3}");
    about("lblVersion", {120, 6720, 3885, 225}, exact("Version: 1.0.1"));
    about("lblDescription", {120, 7080, 7965, 210}, exact("Beschreibung:"), black);
    // Compared character by character, including the two spaces after "Datei" and the one at the
    // end; an editor that tidies up spaces would break the row.
    about("Label8", {480, 7320, 8415, 495},
          exact("Der Zeichenfluss arbeitet ohne jegliche Installation, ist also direkt oder von "
                "einer CD/DVD startbar. Kopieren Sie dazu die Datei  in einen Ordner. "));
    about("Label9", {480, 7920, 8535, 495},
          exact("Das Konvertierungsprogramm wandelt ausschließlich Originaldaten, die im ISO "
                "8859-1 Format vorliegen in das UTF-8 Zeichenformat um."));
    about("Label10", {480, 8520, 8535, 615},
          exact("Wählen Sie zuerst die Datei aus, die Sie umwandeln wollen und klicken Sie auf den "
                "Umwandlungs-Button. Eine neue Datei mt den konvertierten Daten wird erstellt und "
                "auf Ihrem Computer gespeichert. Ihre Originaldatei wird dabei nicht verändert."));
}

void TestShell::labels()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    QFETCH(QString, pattern);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    QFETCH(bool, white);

    QWidget* form = LoadedWindow(window);
    auto* label = form->findChild<QLabel*>(control);
    QVERIFY(label != nullptr);
    // As a direct child of the form the label has its geometry in the form's coordinates, which
    // the values of the table are meant in.
    QCOMPARE(label->parentWidget(), form);
    QCOMPARE(label->geometry(),
             platform::TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    // Anchored at both ends, so the pattern has to cover the whole text and not merely occur in
    // it.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern))
                 .match(label->text())
                 .hasMatch(),
             qPrintable(label->text()));

    QCOMPARE(label->font().pointSizeF(), points);
    QCOMPARE(label->font().bold(), bold);
    // The family the label asks for, whether or not the machine has it. value(0) gives an empty
    // text for an empty list, so the comparison fails without reading past its end.
    QCOMPARE(label->font().families().value(0), QStringLiteral("Verdana"));
    // As plain text, characters such as & and < are shown as they are; Qt's automatic choice could
    // take a text for markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);

    const QColor defaultText = QApplication::palette(label).color(QPalette::WindowText);
    // The default is asked from the application's palette for this very label, not written down as
    // black, since it depends on the style.
    QCOMPARE(label->palette().color(QPalette::WindowText), colour.isValid() ? colour : defaultText);
    QCOMPARE(label->autoFillBackground(), white);
    // A label that does not fill its background shows the form behind it, so its own background
    // colour does not matter and is left unchecked.
    if (white)
        QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));

    // The text is wrapped inside its box and fits it.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("needs %1 px of %2")
                            .arg(label->heightForWidth(label->width()))
                            .arg(label->height())));
}

void TestShell::picturesAndLines()
{
    Openscreen& splash = Forms<Openscreen>::Load();
    QCOMPARE(splash.Picture1->geometry(), platform::TwipsRect(240, 240, 4695, 1095));
    // The size in layout units, as the pixmap has more pixels on a scaled screen: at a ratio of 2
    // it is 500 by 116 and still counts as 250 by 58. The picture box is larger than that, so the
    // alignment decides where the logo stands.
    QCOMPARE(splash.Picture1->pixmap().deviceIndependentSize().toSize(), QSize(250, 58));
    QCOMPARE(splash.Picture1->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(splash.Picture1->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(splash.Command1->geometry(), platform::TwipsRect(6000, 2280, 2295, 375));
    QCOMPARE(splash.Command1->text(), QStringLiteral("Starten"));
    // As a default button it would take Enter from the picture as well, which startUp() and keys()
    // rule out.
    QVERIFY(!splash.Command1->isDefault());

    frmAbout& about = Forms<frmAbout>::Load();
    // At 15 twips to the pixel this is 600 by 155, the banner's own size, so the picture fills its
    // box exactly.
    QCOMPARE(about.picIcon->geometry(), platform::TwipsRect(0, 0, 9000, 2325));
    QCOMPARE(about.picIcon->pixmap().deviceIndependentSize().toSize(), QSize(600, 155));
    QCOMPARE(about.cmdOK->geometry(), platform::TwipsRect(7680, 6120, 1260, 345));
    QCOMPARE(about.cmdOK->text(), QStringLiteral("OK"));

    struct Line {
        QFrame* frame;
        QRect geometry;
        QColor colour;
    };
    // A plain horizontal frame is drawn in the text colour. Its line width equals the frame's
    // height, 2 and 1 pixels, so the line fills the frame with no gap.
    for (const Line& line : {Line{about.Line1[0], QRect(0, 440, 600, 2), QColor(Qt::white)},
                             Line{about.Line1[1], QRect(0, 320, 600, 1), QColor(128, 128, 128)}}) {
        QCOMPARE(line.frame->geometry(), line.geometry);
        QCOMPARE(line.frame->frameShape(), QFrame::HLine);
        QCOMPARE(line.frame->frameShadow(), QFrame::Plain);
        QCOMPARE(line.frame->lineWidth(), line.geometry.height());
        QCOMPARE(line.frame->palette().color(QPalette::WindowText), line.colour);
    }

    // OK stands beside the contact labels and above the white line.
    for (const QLabel* label :
         {about.Label3, about.Label4, about.Label5, about.Label6, about.Label7})
        QVERIFY(!label->geometry().intersects(about.cmdOK->geometry()));
    // At 15 twips to the pixel OK reaches from 408 down to 430, and the white line begins at 440.
    // A taller or lower button would run into it.
    QVERIFY(about.cmdOK->geometry().bottom() < about.Line1[0]->geometry().top());
}

void TestShell::accessibility_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Openscreen") << "Openscreen";
    QTest::newRow("frmAbout") << "frmAbout";
}

void TestShell::accessibility()
{
    QFETCH(QString, window);

    auto* form = static_cast<platform::Form*>(LoadedWindow(window));
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Direct children alone: the inner widgets of a control are its own business and have no place
    // in the window's list.
    const auto controls = form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Keeps the loop from passing because it found nothing to check. The splash, the smaller of
    // the two windows, has exactly six controls.
    QVERIFY(controls.size() >= 6);
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(item != nullptr && item->isValid(), qPrintable(name));
        // Accessibility works in screen coordinates, so the control's corner is mapped there
        // first. The window has to be on the screen for that, hence the wait above.
        QCOMPARE(item->rect(), QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));

        // The role is derived from the class, and the order of the questions matters: QLabel is
        // derived from QFrame, so a label asked last would pass for a separator. A label with a
        // picture counts as a graphic.
        QAccessible::Role role = QAccessible::NoRole;
        if (qobject_cast<QPushButton*>(control))
            role = QAccessible::Button;
        else if (auto* label = qobject_cast<QLabel*>(control))
            role = label->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
        else if (qobject_cast<QFrame*>(control))
            role = QAccessible::Separator;
        // A control of a class not listed above fails here, so a new kind of control needs its
        // role added before the test can pass.
        QVERIFY2(role != QAccessible::NoRole, qPrintable(name));
        QCOMPARE(item->role(), role);
        // Lines have nothing to read out and may stay nameless; a name made of blanks alone does
        // not count for the others.
        if (role != QAccessible::Separator)
            QVERIFY2(!item->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(name));
        QAccessibleInterface* parent = item->parent();
        QVERIFY(parent != nullptr);
        QCOMPARE(parent->object(), form);
    }
}

// Each window as a screen reader meets it, through Qt's accessibility
// interface; long texts are cut to their first words.
void TestShell::accessibilityTree_data()
{
    // Rows are compared in order: the window first, then its children as the screen reader walks
    // them. That order belongs to the expectation, so moving a control within it changes a row
    // here.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("rows");

    // The window's title is a blank, which would leave a screen reader nothing to say, so the
    // accessible name differs from it.
    QTest::newRow("Openscreen") << "Openscreen"
                                << QStringList{
                                       "Dialog: Zeichenfluss",
                                       "  StaticText: Zeichenfluss für das Quellmark System",
                                       "  StaticText: Daten Import leicht gemacht!",
                                       "  StaticText: Copyright ©",
                                       "  Button: Starten",
                                       "  StaticText: Die Nutzung dieses Programms",
                                       "  Graphic: Logo von Talvena",
                                   };
    QTest::newRow("Mainform") << "Mainform"
                              << QStringList{
                                     "Window: Quellmark Zeichenfluss",
                                     "  List: Dateien",
                                     "  ComboBox: Laufwerke",
                                     "  List: Ordner",
                                     "  Button: Programm beenden",
                                     "  Button: ISO-8859-1(5) in UTF-8 umwandeln",
                                     "  Button: Information und Hilfe",
                                     "  StaticText: Bitte stellen Sie sicher",
                                     "  Separator: ",
                                     "  StaticText: Hier werden Ihnen nur Dateien",
                                     "  StaticText: Wählen Sie die Datei aus",
                                     "  StaticText: Mit der Umwandlung wird",
                                     "  StaticText: Diese Programm wandelt",
                                     "  StaticText: Copyright ©",
                                 };
    QTest::newRow("frmAbout") << "frmAbout"
                              << QStringList{
                                     "Dialog: Information & Hilfe",
                                     "  Button: OK",
                                     "  Graphic: Banner von Talvena",
                                     "  StaticText: Beschreibung:",
                                     "  StaticText: Mit der Nutzung der Software",
                                     "  StaticText: Bei Fragen, Wünschen oder Hinweisen",
                                     "  StaticText: Version: 1.0.1",
                                     "  StaticText: Diese Software wird",
                                     "  StaticText: Talvena übernimmt keine Gewähr",
                                     "  StaticText: Talvena Software GmbH",
                                     "  StaticText: Am Zeichenbrunnen 7",
                                     "  StaticText: 10999 Berlin",
                                     "  StaticText: info@talvena.example",
                                     "  StaticText: Tel.: 030 23125 417",
                                     "  StaticText: Der Zeichenfluss arbeitet",
                                     "  StaticText: Das Konvertierungsprogramm",
                                     "  StaticText: Wählen Sie zuerst die Datei",
                                     "  Separator: ",
                                     "  Separator: ",
                                 };
}

void TestShell::accessibilityTree()
{
    QFETCH(QString, window);
    QFETCH(QStringList, rows);

    auto* form = static_cast<platform::Form*>(LoadedWindow(window));
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QStringList seen = AccessibleRows(QAccessible::queryAccessibleInterface(form));
    // Long texts by their beginning.
    for (QString& row : seen) {
        for (const QString& expected : rows) {
            if (row != expected && row.startsWith(expected))
                row = expected;
        }
    }
    QCOMPARE(seen, rows);
}

// The logo and the banner at the screen's device pixel ratio: the sizes of
// the layouts, the pixels of the screen, drawn afresh where a drawing of
// that scale exists rather than enlarged from the 1x JPEG.
void TestShell::picturesForTheScreensScale_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("drawnAs"); // the file whose pixels it shows unscaled; "" none

    const QString logo(":/zeichenfluss/logo.jpg"), banner(":/zeichenfluss/banner.jpg");
    for (const auto& [resource, size] :
         {std::pair{logo, QSize(250, 58)}, std::pair{banner, QSize(600, 155)}}) {
        // Takes off the four characters of ".jpg": ":/zeichenfluss/logo" then leads to "-1.5x.png"
        // and "-2x.png". An extension of another length would need another number.
        const QString stem = resource.chopped(4);
        const QString name = resource.mid(resource.lastIndexOf('/') + 1);
        QTest::addRow("%s at 1", qPrintable(name)) << resource << size << 1.0 << resource;
        // No drawing exists for this ratio, so the empty name leaves just the sizes to be checked;
        // the same goes for 3.
        QTest::addRow("%s at 1.25", qPrintable(name)) << resource << size << 1.25 << "";
        QTest::addRow("%s at 1.5", qPrintable(name))
            << resource << size << 1.5 << stem + "-1.5x.png";
        QTest::addRow("%s at 2", qPrintable(name)) << resource << size << 2.0 << stem + "-2x.png";
        QTest::addRow("%s at 3", qPrintable(name)) << resource << size << 3.0 << "";
    }
}

void TestShell::picturesForTheScreensScale()
{
    QFETCH(QString, resource);
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(QString, drawnAs);

    const QPixmap picture = shell::ScaledPicture(resource, ratio);
    QCOMPARE(picture.deviceIndependentSize().toSize(), size);
    // Halves are rounded up: the logo at 1.25 would be 312.5 by 72.5 and has to be 313 by 73
    // pixels. The check before this one asks that it still counts as 250 by 58 in the layout.
    QCOMPARE(picture.size(), QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    if (!drawnAs.isEmpty()) {
        QImage drawn(drawnAs);
        // A missing resource gives a null image; without this check the comparison would blame the
        // picture instead of the missing file.
        QVERIFY2(!drawn.isNull(), qPrintable(drawnAs));
        // Qt Test compares the device pixel ratio of images too, and a file read by its resource
        // name does not bring the screen's.
        drawn.setDevicePixelRatio(ratio);
        // Images of different formats count as different even with the same pixels, so both are
        // brought to one format first.
        QCOMPARE(picture.toImage().convertToFormat(QImage::Format_RGB32),
                 drawn.convertToFormat(QImage::Format_RGB32));
    }
}

// Tab reaches the picture box, which then shows a focus frame; Enter and
// Space there do what the window's default button does: OK in the
// information window, nothing in the splash, which has none.
void TestShell::picturesTakeTheFocusVisibly_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("unloads");

    QTest::newRow("splash, Enter: nothing") << "Openscreen" << int(Qt::Key_Return) << false;
    QTest::newRow("splash, Space: nothing") << "Openscreen" << int(Qt::Key_Space) << false;
    QTest::newRow("information, Enter: OK") << "frmAbout" << int(Qt::Key_Return) << true;
    QTest::newRow("information, Space: OK") << "frmAbout" << int(Qt::Key_Space) << true;
}

void TestShell::picturesTakeTheFocusVisibly()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(bool, unloads);

    auto* form = static_cast<platform::Form*>(LoadedWindow(window));
    // The window has to be loaded by the line above, since Instance() loads nothing and would give
    // nullptr here.
    QLabel* picture = window == QLatin1String("Openscreen")
                          ? static_cast<QLabel*>(Forms<Openscreen>::Instance()->Picture1)
                          : static_cast<QLabel*>(Forms<frmAbout>::Instance()->picIcon);
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // Taken while the button still has the focus, as the picture to compare with once Tab has
    // moved the focus over.
    const QImage unfocused = picture->grab().toImage();
    QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(picture->hasFocus());
    QVERIFY(picture->grab().toImage() != unfocused);

    // The key may unload the form and leave the plain pointer dangling; the guard turns null when
    // that happens.
    const QPointer<QWidget> guard(form);
    QTest::keyClick(picture, static_cast<Qt::Key>(key));
    // The guard comes first, so a destroyed form is not asked whether it is visible. The middle
    // part reads as (!count) == 0 and is true while at least one form is loaded.
    QCOMPARE(guard && !platform::LoadedFormCount() == 0 && form->isVisible(), !unloads);
    QCOMPARE(window == QLatin1String("frmAbout") ? Forms<frmAbout>::IsLoaded()
                                                 : Forms<Openscreen>::IsLoaded(),
             !unloads);
}

// Makes the main() that creates the QApplication and runs the slots of TestShell. The .moc file
// has to be included below because a class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
