// Windows, default and cancel buttons, twips, message boxes and the mouse
// pointer, on the offscreen platform.

#include "msgboxrecorder.h"
#include "platform/windowing/dialogkeys.h"
#include "platform/windowing/forms.h"
#include "platform/windowing/layout.h"
#include "platform/windowing/mousepointer.h"
#include "platform/windowing/msgbox.h"
#include "testwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

using namespace platform;

using testwindows::CloseByTitleBar;
using testwindows::FlushDeletes;

namespace {

// Each Probe instantiation has its own tally. The two flags start as true and are only ever
// and-ed, so a single bad Load run stays visible to the test until init() resets them.
struct Tally {
    int created = 0;
    int loads = 0;
    int destroyed = 0;
    bool hiddenDuringLoad = true;
    bool reachableDuringLoad = true;
};

// A small window that counts its creations, Load runs and destructions.
template <int N> class Probe : public Form {
public:
    Probe()
    {
        ++tally.created;
        // 3000 by 1500 twips come out at 200 by 100 pixels, at 15 twips to the pixel.
        FixClientSizeTwips(this, 3000, 1500);
    }
    ~Probe() override { ++tally.destroyed; }

    // Static, so the counts outlive the window: a test can still read `destroyed` once the last
    // instance is gone.
    static inline Tally tally;
    // While this is set, each Load run of this window type throws. init() clears it only for
    // WindowA.
    static inline bool failLoad = false;

protected:
    void Form_Load() override
    {
        ++tally.loads;
        // Visibility is sampled inside the handler, because Show() makes the window visible soon
        // afterwards and nothing could be told from outside.
        tally.hiddenDuringLoad = tally.hiddenDuringLoad && !isVisible();
        // Instance() must already return this object while Load runs, so that a handler can reach
        // its own window through Forms.
        tally.reachableDuringLoad = tally.reachableDuringLoad && Forms<Probe>::Instance() == this;
        // The throw comes after the counting, so a failed Load run is still included in `loads`.
        if (failLoad)
            throw std::runtime_error("Load failed");
    }
};
using WindowA = Probe<1>;
using WindowB = Probe<2>;

// A window of the size a test asks for, in pixels of the screen's work area.
class Sized : public Form {
public:
    // The size is read once, at construction, so a test must set `wanted` before the window is
    // loaded.
    Sized() { setFixedSize(wanted); }

    static inline QSize wanted;
};

// Start-up pattern: its Load shows itself and loads another window hidden.
class Splash : public Form {
public:
    Splash() { FixClientSizeTwips(this, 4500, 2250); }

protected:
    void Form_Load() override
    {
        // This re-enters Forms for a window whose Load is still running. It must only make the
        // window visible: running Form_Load() a second time here would recurse without end.
        Forms<Splash>::Show();
        Forms<WindowA>::Load();
    }
};

// Controls that take Enter or Esc themselves and three buttons: "ok" the
// default and "cancel" the cancel button, or, for a plain window, neither.
template <bool kDialog> class KeysWindowOf : public Form {
public:
    KeysWindowOf()
    {
        edit = new QLineEdit(this);
        list = new QListWidget(this);
        list->addItems({QStringLiteral("eins"), QStringLiteral("zwei")});
        notes = new QPlainTextEdit(this);
        other = AddButton(QStringLiteral("other"));
        ok = AddButton(QStringLiteral("ok"));
        cancel = AddButton(QStringLiteral("cancel"));
        PlaceTwips(edit, 120, 120, 3000, 315);
        PlaceTwips(list, 120, 600, 3000, 1200);
        PlaceTwips(notes, 120, 1920, 3000, 600);
        PlaceTwips(other, 3360, 120, 1200, 375);
        PlaceTwips(ok, 3360, 600, 1200, 375);
        PlaceTwips(cancel, 3360, 1080, 1200, 375);
        FixClientSizeTwips(this, 4800, 2640);
        // Everything up to here is the same for both variants, so a difference in key handling
        // between them can only come from these two calls.
        if (kDialog) {
            SetDefaultButton(this, ok);
            SetCancelButton(this, cancel);
        }
    }

    QLineEdit* edit;
    QListWidget* list;
    QPlainTextEdit* notes; // takes Enter for itself
    QPushButton* other;
    QPushButton* ok;
    QPushButton* cancel;
    // Names of the clicked buttons in click order. A test can therefore tell a wrong button from a
    // missing click, and one click from two.
    QStringList pressed;

private:
    QPushButton* AddButton(const QString& name)
    {
        auto* button = new QPushButton(name, this);
        // dialogKeys() looks buttons up by object name, for the focus as well as for the button to
        // disable, so the name must be unique within the window.
        button->setObjectName(name);
        // `name` is captured by value because the lambda runs long after the caller's string has
        // gone.
        connect(button, &QPushButton::clicked, this, [this, name] { pressed << name; });
        return button;
    }
};
using KeysWindow = KeysWindowOf<true>;
using PlainKeysWindow = KeysWindowOf<false>;

// One button that is default and cancel button and unloads its window.
class AboutLike : public Form {
public:
    AboutLike()
    {
        cmdOK = new QPushButton(QStringLiteral("OK"), this);
        PlaceTwips(cmdOK, 120, 120, 1260, 345);
        other = new QLineEdit(this);
        PlaceTwips(other, 120, 600, 2000, 315);
        // A click, and so Enter or Esc as well, unloads the window from inside its own event
        // handling. The window has to survive until that handling has returned.
        connect(cmdOK, &QPushButton::clicked, this, &Form::Unload);
        SetDefaultButton(this, cmdOK);
        SetCancelButton(this, cmdOK);
    }

    QPushButton* cmdOK;
    QLineEdit* other;
};

// Runs one verb on the window type T. False means an unknown verb or a refused close, and the
// callers report it as a failed step. "close" hands Instance() straight on, so a row should name
// only a window that an earlier step has loaded.
template <class T> bool Perform(const QString& verb)
{
    if (verb == QLatin1String("load"))
        Forms<T>::Load();
    else if (verb == QLatin1String("show"))
        Forms<T>::Show();
    else if (verb == QLatin1String("unload"))
        Forms<T>::Unload();
    else if (verb == QLatin1String("close"))
        return CloseByTitleBar(Forms<T>::Instance());
    else
        return false;
    return true;
}

// Steps like "show A" or "close B" on WindowA and WindowB.
bool RunStep(const QString& step)
{
    // "show A" gives the parts "show" and "A". Any other number of parts, or a window other than A
    // and B, makes the step fail, so a typing error in a row cannot pass unnoticed.
    const QStringList parts = step.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return false;
    if (parts[1] == QLatin1String("A"))
        return Perform<WindowA>(parts[0]);
    if (parts[1] == QLatin1String("B"))
        return Perform<WindowB>(parts[0]);
    return false;
}

bool IsCentredOnScreen(const QWidget* window)
{
    // The frame is compared, not the client area, so title bar and borders count towards the
    // centring.
    const QPoint offset =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    // QRect::center() works in whole pixels, so an odd difference in size can shift each axis by
    // one. An offset of (1, 1) adds up to 2 and passes, (2, 1) adds up to 3 and fails.
    return offset.manhattanLength() <= 2;
}

// What the real message box showed, read while it was open.
struct BoxSeen {
    // Stays false if no box came up, which keeps the default values below from being taken for
    // something a box showed.
    bool found = false;
    QString title;
    QString text;
    // AutoText is also what remains if the text label is not found. As the test expects PlainText,
    // a missing label shows up as a failure.
    Qt::TextFormat textFormat = Qt::AutoText;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    bool closeButton = false; // offered to the window manager
    QWidget* owner = nullptr;
    QStringList failedActions; // actions that did not act as the row says
};

// Finds a button by its exact label. Returns nullptr if there is none, which DriveNextBox() notes
// as a failed action.
QPushButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Waits for the real box to come up, notes what it shows, then works
// through `actions`: "enter", "escape", "close", "minimise" (the box is
// back on screen before the next action) or "click:Text". Every
// action but the last must leave the box open; if the last one does not
// close it, the box is closed anyway so that the test cannot hang.
void DriveNextBox(BoxSeen* seen, const QStringList& actions)
{
    // Must be called before MsgBox(), which blocks until the box is answered: the timer fires
    // inside the event loop that the box runs. `seen` is kept as a plain pointer, so the caller's
    // BoxSeen has to live until the box has closed.
    QTimer::singleShot(0, qApp, [seen, actions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            // The box is not on screen yet, so the same work is queued again for a later turn of
            // the event loop. Nothing has been written to `seen` at this point.
            DriveNextBox(seen, actions);
            return;
        }
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        // This is the object name Qt gives the label with the message text. The label is asked
        // because it shows the format the text is really drawn with.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen->textFormat = label->textFormat();
        for (QAbstractButton* button : box->buttons())
            seen->buttons << button->text();
        // The order of buttons in a QMessageBox depends on the platform's style, so the labels are
        // compared sorted.
        seen->buttons.sort();
        if (box->defaultButton() != nullptr)
            seen->defaultButton = box->defaultButton()->text();
        seen->icon = box->icon();
        seen->modality = box->windowModality();
        seen->closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        // Null for a box without an owner. The tests use it to see which window the box was opened
        // for.
        seen->owner = box->parentWidget();

        // An action may end with the box destroyed. The guard then turns null and stops the loop
        // before `box` is used again.
        const QPointer<QMessageBox> guard(box);
        for (qsizetype i = 0; i < actions.size() && guard; ++i) {
            const QString& action = actions[i];
            // Keys go to the widget with the focus, as they would from a keyboard. Sending them to
            // the box itself would bypass a focused button's own handling of Enter.
            QWidget* keyTarget = box->focusWidget() != nullptr ? box->focusWidget() : box;
            if (action == QLatin1String("enter")) {
                QTest::keyClick(keyTarget, Qt::Key_Return);
            } else if (action == QLatin1String("escape")) {
                QTest::keyClick(keyTarget, Qt::Key_Escape);
            } else if (action == QLatin1String("close")) {
                CloseByTitleBar(box);
            } else if (action == QLatin1String("minimise")) {
                box->showMinimized();
                // The wait runs the event loop, so the box can be restored or even destroyed
                // meanwhile. That is why the condition asks the guard and not `box`, and why a
                // vanished box counts as a failure.
                if (!QTest::qWaitFor([&guard] { return guard && !guard->isMinimized(); }))
                    seen->failedActions << action;
                // Read again through the guard, since `box` may point to a destroyed object after
                // the wait. Being no longer minimised is not enough: the box must also be visible.
                QWidget* back = guard;
                if (back == nullptr || !back->isVisible())
                    seen->failedActions << action;
            } else if (action.startsWith(QLatin1String("click:"))) {
                // Drops the six characters of "click:", so "click:Ja" looks for the button "Ja".
                QPushButton* button = ButtonWithText(box, action.mid(6));
                if (button == nullptr)
                    seen->failedActions << action;
                else
                    button->click();
            }
            // A box that is visible after the last action, or hidden after an earlier one, is a
            // failure, hence the test for equality. With {"minimise", "enter"} the box must be
            // visible after the first action (last is false) and hidden after the second (last is
            // true).
            const bool last = i + 1 == actions.size();
            // exec() has not returned yet, so a closed box is hidden.
            if (box->isVisible() == last)
                seen->failedActions << action;
        }
        // done() ends the box whatever its escape button is, so this also works for a style where
        // Esc and a close request do nothing.
        if (guard && box->isVisible())
            box->done(0);
    });
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a function with a
// _data slot around each row. Rows therefore start without loaded windows, with the default
// pointer and with a count of zero.
class TestWindowing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lifecycle_data();
    void lifecycle();
    void loadHandlerCanShowItsOwnWindow();
    void failedLoadLeavesWindowUnloaded();
    void programEnds_data();
    void programEnds();
    void defaultEndQuitsTheEventLoop_data();
    void defaultEndQuitsTheEventLoop();
    void centring_data();
    void centring();
    void placement_data();
    void placement();
    void showActivatesAndBringsToFront();

    void dialogKeys_data();
    void dialogKeys();
    void dialogKeysStayInTheirWindow();
    void dialogKeyMayUnloadItsWindow_data();
    void dialogKeyMayUnloadItsWindow();

    void twips_data();
    void twips();
    void layoutIsClientAreaInTwips();
    void layoutFont_data();
    void layoutFont();

    void msgBoxStyles_data();
    void msgBoxStyles();
    void realMsgBox_data();
    void realMsgBox();
    void msgBoxSeam_data();
    void msgBoxSeam();
    void msgBoxSeamSeesPointerAndNests();
    void msgBoxBelongsToTheActiveWindow();

    void mousePointer_data();
    void mousePointer();
    void unknownMousePointerIsRefused();

    void pathText_data();
    void pathText();

private:
    // How often the end-of-program handler has run since init(). Tests that install another
    // handler cannot rely on it.
    int endCalls_ = 0;
    // The handler that was in place before init(). It is held here only while a test runs, and
    // cleanup() gives it back.
    EndOfProgramHandler previousEnd_;
};

// Resets what the windows keep in static members, since those would otherwise carry over from one
// row to the next.
void TestWindowing::init()
{
    WindowA::tally = {};
    WindowB::tally = {};
    WindowA::failLoad = false;
    endCalls_ = 0;
    // With this handler, unloading the last window is merely counted and does not end the test
    // program. It captures `this`, so it must be taken out again in cleanup().
    previousEnd_ = SetEndOfProgramHandler([this] { ++endCalls_; });
}

void TestWindowing::cleanup()
{
    // Each window type used in this file needs its line here. One left out would stay loaded into
    // the next test and fail the LoadedFormCount() check below. Unloading a type that is not
    // loaded does nothing.
    Forms<WindowA>::Unload();
    Forms<WindowB>::Unload();
    Forms<Splash>::Unload();
    Forms<KeysWindow>::Unload();
    Forms<PlainKeysWindow>::Unload();
    Forms<AboutLike>::Unload();
    Forms<Sized>::Unload();
    FlushDeletes();
    // Comes after the unloads on purpose: the last of them may report the end of the program, and
    // that call should not reach the restored handler. `previousEnd_` is moved from here and gets
    // a new value in init() before it is used again.
    SetEndOfProgramHandler(std::move(previousEnd_));
    SetMousePointer(PointerDefault);
    // Checked here so that a window or cursor left behind fails the test that left it, not a later
    // one.
    QCOMPARE(LoadedFormCount(), 0);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// ---- Windows ---------------------------------------------------------

void TestWindowing::lifecycle_data()
{
    // `created` and `loads` are totals over all steps, while `loaded` and `visible` describe the
    // state after the last one. `visible` is compared only if the window is loaded.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("loads");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("visible");

    QTest::newRow("load creates hidden") << QStringList{"load A"} << 1 << 1 << true << false;
    QTest::newRow("second load runs Load no more")
        << QStringList{"load A", "load A"} << 1 << 1 << true << false;
    QTest::newRow("show loads first") << QStringList{"show A"} << 1 << 1 << true << true;
    QTest::newRow("show after load keeps the first Load")
        << QStringList{"load A", "show A"} << 1 << 1 << true << true;
    QTest::newRow("show twice") << QStringList{"show A", "show A"} << 1 << 1 << true << true;
    QTest::newRow("unload destroys")
        << QStringList{"show A", "unload A"} << 1 << 1 << false << false;
    // Two creations and two Load runs: after an unload, nothing of the first window is reused.
    QTest::newRow("load after unload builds afresh")
        << QStringList{"show A", "unload A", "load A"} << 2 << 2 << true << false;
    QTest::newRow("close button unloads")
        << QStringList{"show A", "close A"} << 1 << 1 << false << false;
    QTest::newRow("show after close builds afresh")
        << QStringList{"show A", "close A", "show A"} << 2 << 2 << true << true;
    // Nothing is created merely to be unloaded, so all counts stay at zero.
    QTest::newRow("unload of a window not loaded")
        << QStringList{"unload A"} << 0 << 0 << false << false;
}

void TestWindowing::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(int, created);
    QFETCH(int, loads);
    QFETCH(bool, loaded);
    QFETCH(bool, visible);

    for (const QString& step : steps)
        QVERIFY2(RunStep(step), qPrintable(step));
    // Destruction may be put off until the event loop runs, so pending deletions are carried out
    // before `destroyed` is compared.
    FlushDeletes();

    const Tally& tally = WindowA::tally;
    QCOMPARE(tally.created, created);
    QCOMPARE(tally.loads, loads);
    // Each window created must be destroyed except the one still loaded. For "show A", "unload A",
    // "load A" that is 2 - 1 = 1.
    QCOMPARE(tally.destroyed, created - (loaded ? 1 : 0));
    // The two flags keep their initial true if Load never ran, so for "unload A" these checks hold
    // without saying anything.
    QVERIFY(tally.hiddenDuringLoad);
    QVERIFY(tally.reachableDuringLoad);
    QCOMPARE(Forms<WindowA>::IsLoaded(), loaded);
    QCOMPARE(LoadedFormCount(), loaded ? 1 : 0);
    if (loaded)
        QCOMPARE(Forms<WindowA>::Instance()->isVisible(), visible);
}

void TestWindowing::loadHandlerCanShowItsOwnWindow()
{
    // Load() alone normally leaves a window hidden. Here the handler has already shown it, and
    // Load() must not undo that when the handler returns.
    Splash& splash = Forms<Splash>::Load();
    QVERIFY(splash.isVisible());
    QVERIFY(IsCentredOnScreen(&splash));
    QVERIFY(Forms<WindowA>::IsLoaded());
    QVERIFY(!Forms<WindowA>::Instance()->isVisible());
    // WindowA was loaded from within another window's Load, and its own handler must have run just
    // once.
    QCOMPARE(WindowA::tally.loads, 1);

    // Its button: show the loaded window, then unload the splash.
    Forms<WindowA>::Show();
    Forms<Splash>::Unload();
    // Show() on a window that is already loaded must not run Load again, so the count is still 1.
    QCOMPARE(WindowA::tally.loads, 1);
    QVERIFY(Forms<WindowA>::Instance()->isVisible());
    QVERIFY(!Forms<Splash>::IsLoaded());
    // WindowA is still loaded when the splash goes, so the program has not ended.
    QCOMPARE(endCalls_, 0);
}

void TestWindowing::failedLoadLeavesWindowUnloaded()
{
    WindowA::failLoad = true;
    // The exception from Form_Load() has to pass through Show() to its caller, and the half-loaded
    // window must no longer be registered afterwards.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Forms<WindowA>::Show());
    QVERIFY(!Forms<WindowA>::IsLoaded());
    // The failed window was the only one, so its removal counts as the end of the program just as
    // an ordinary unload does.
    QCOMPARE(endCalls_, 1);
    FlushDeletes();
    QCOMPARE(WindowA::tally.destroyed, 1);

    WindowA::failLoad = false;
    Forms<WindowA>::Show();
    // 2, because the failed run was counted too. That it rises at all shows that a new attempt
    // runs Load again.
    QCOMPARE(WindowA::tally.loads, 2);
}

void TestWindowing::programEnds_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("ends"); // after the last step, and not before

    QTest::newRow("unloading the only window") << QStringList{"load A", "unload A"} << true;
    QTest::newRow("closing the only window") << QStringList{"show A", "close A"} << true;
    // What counts is whether a window is loaded, not whether one is visible: B has never been
    // shown and still keeps the program going.
    QTest::newRow("a hidden loaded window keeps it running")
        << QStringList{"load B", "show A", "close A"} << false;
    QTest::newRow("unloading that hidden window ends it")
        << QStringList{"load B", "show A", "close A", "unload B"} << true;
    QTest::newRow("showing the next window before unloading")
        << QStringList{"show A", "load B", "show B", "unload A"} << false;
    QTest::newRow("closing one of two shown windows")
        << QStringList{"show A", "show B", "close B"} << false;
    QTest::newRow("closing both shown windows")
        << QStringList{"show A", "show B", "close B", "close A"} << true;
}

void TestWindowing::programEnds()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, ends);

    for (const QString& step : steps) {
        // Checked before each step, so an end reported too early is caught at the step that
        // follows it. After the loop, the handler must have run once at most.
        QCOMPARE(endCalls_, 0);
        QVERIFY2(RunStep(step), qPrintable(step));
    }
    QCOMPARE(endCalls_, ends ? 1 : 0);
    QCOMPARE(LoadedFormCount() == 0, ends);
}

void TestWindowing::defaultEndQuitsTheEventLoop_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("firstHandler");
    QTest::addColumn<QStringList>("laterHandler"); // the loop must end only after this

    // Closing A leaves no window visible, but B is still loaded. The event loop must not take the
    // last visible window for the last loaded one.
    QTest::newRow("the last visible window closed while another is loaded")
        << QStringList{"load B", "show A"} << QStringList{"close A"} << QStringList{"unload B"};
    // Between "unload A" and "show B" no window is loaded at all. The loop must go on all the
    // same, because one is loaded again by the time the handler returns.
    QTest::newRow("a window loaded again in the handler that unloaded the last")
        << QStringList{"show A"} << QStringList{"unload A", "show B"} << QStringList{"unload B"};
}

void TestWindowing::defaultEndQuitsTheEventLoop()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, firstHandler);
    QFETCH(QStringList, laterHandler);

    // Takes out the counting handler from init(), so that the default end is what runs. cleanup()
    // restores the handler from before init() in any case.
    SetEndOfProgramHandler({});
    for (const QString& step : before)
        QVERIFY2(RunStep(step), qPrintable(step));

    // Two handlers run from the real event loop, the second well after the
    // first. A watchdog ends a loop that never quits.
    bool laterRan = false;
    // QVERIFY inside a lambda would only return from the lambda and not from the test. Failed
    // steps are therefore collected and compared once the loop has ended.
    QStringList failedSteps;
    const auto runSteps = [&failedSteps](const QStringList& steps) {
        for (const QString& step : steps) {
            if (!RunStep(step))
                failedSteps << step;
        }
    };
    QTimer first;
    first.setSingleShot(true);
    connect(&first, &QTimer::timeout, this, [&] { runSteps(firstHandler); });
    QTimer later;
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, this, [&] {
        // Set before the steps run, so it tells a loop that ended before the second handler from
        // one whose steps failed.
        laterRan = true;
        runSteps(laterHandler);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The exit code 2 makes the comparison with 0 below fail, so a loop that never quits is
    // reported as a failure and does not hang the test.
    connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(2); });

    first.start(0);
    // The 300 ms give a wrong quit after the first handler time to end the loop. laterRan would
    // then still be false.
    later.start(300);
    watchdog.start(30000);
    const int exitCode = QCoreApplication::exec();

    QCOMPARE(failedSteps, QStringList{});
    QCOMPARE(exitCode, 0);
    QVERIFY(laterRan);
    QCOMPARE(LoadedFormCount(), 0);
}

void TestWindowing::centring_data()
{
    QTest::addColumn<bool>("unloadBetween");
    QTest::addColumn<bool>("centredAgain");

    QTest::newRow("showing a shown window keeps its place") << false << false;
    QTest::newRow("shown afresh after unload, centred again") << true << true;
}

void TestWindowing::centring()
{
    QFETCH(bool, unloadBetween);
    QFETCH(bool, centredAgain);

    WindowA& first = Forms<WindowA>::Show();
    QVERIFY(IsCentredOnScreen(&first));

    // Far beyond the tolerance of IsCentredOnScreen(): the offset adds up to about 100 pixels
    // against the 2 allowed.
    first.move(first.pos() + QPoint(-60, -40));
    // Read back and not calculated, so that the comparison below uses the place the window really
    // got.
    const QPoint moved = first.pos();
    if (unloadBetween)
        Forms<WindowA>::Unload();
    WindowA& second = Forms<WindowA>::Show();
    // After an unload, `first` refers to a window that may be gone, so only its address is used.
    // No FlushDeletes() comes in between, since memory already freed could be given to the second
    // window and make the two look the same.
    QCOMPARE(&second == &first, !unloadBetween);
    QCOMPARE(IsCentredOnScreen(&second), centredAgain);
    if (!centredAgain)
        QCOMPARE(second.pos(), moved);
}

// Sizes as parts of the work area: 0.75 fits, 1.25 does not.
void TestWindowing::placement_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("centredAcross");
    QTest::addColumn<bool>("centredDown");

    QTest::newRow("fits: centred") << 0.75 << 0.75 << true << true;
    QTest::newRow("taller: at the top, centred across") << 0.75 << 1.25 << true << false;
    QTest::newRow("wider: at the left, centred down") << 1.25 << 0.75 << false << true;
    QTest::newRow("larger: at the top left corner") << 1.25 << 1.25 << false << false;
}

void TestWindowing::placement()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, centredAcross);
    QFETCH(bool, centredDown);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Must be set before Show(), because the constructor of Sized reads it. On a work area 800
    // pixels wide, 0.75 asks for 600 and 1.25 for 1000.
    Sized::wanted = QSize(int(area.width() * width), int(area.height() * height));
    Sized& window = Forms<Sized>::Show();
    const QRect frame = window.frameGeometry();
    QCOMPARE(window.size(), Sized::wanted); // placed, not shrunk
    // Whole-pixel centres can differ by one on each axis even if the window is placed correctly,
    // hence the tolerance of 1 below. The left and top edges involve no halving and are compared
    // exactly.
    const QPoint offset = frame.center() - area.center();
    if (centredAcross)
        QVERIFY2(std::abs(offset.x()) <= 1, qPrintable(QString::number(offset.x())));
    else
        QCOMPARE(frame.left(), area.left());
    if (centredDown)
        QVERIFY2(std::abs(offset.y()) <= 1, qPrintable(QString::number(offset.y())));
    else
        QCOMPARE(frame.top(), area.top());
}

void TestWindowing::showActivatesAndBringsToFront()
{
    WindowA& a = Forms<WindowA>::Show();
    // Activation arrives through the event loop, so the check is repeated for a while and not made
    // just once.
    QTRY_COMPARE(QApplication::activeWindow(), &a);
    WindowB& b = Forms<WindowB>::Show();
    QTRY_COMPARE(QApplication::activeWindow(), &b);
    // A is loaded and visible already, so this call has nothing to do but bring it back to the
    // front. The count below shows that no second A was made.
    Forms<WindowA>::Show();
    QTRY_COMPARE(QApplication::activeWindow(), &a);
    QCOMPARE(WindowA::tally.created, 1);
}

// ---- Default and cancel buttons --------------------------------------

void TestWindowing::dialogKeys_data()
{
    QTest::addColumn<bool>("dialog"); // with default and cancel button, else a plain window
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Object name of a button to disable before the key is sent, or empty to leave them all
    // enabled.
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QStringList>("pressed");

    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    const int enter = Qt::Key_Return;
    const int esc = Qt::Key_Escape;
    // Key and modifiers are passed as int because the columns are declared so, and Qt Test insists
    // that the type of a value matches its column.
    const auto row = [](const char* name, bool dialog, const char* focus, int key, int modifiers,
                        const char* disabled, const QStringList& pressed) {
        QTest::newRow(name) << dialog << focus << key << modifiers << disabled << pressed;
    };
    row("Enter in an edit", true, "edit", enter, none, "", {"ok"});
    // The keypad sends a key code of its own together with KeypadModifier, so a check for "no
    // modifiers at all" would miss this Enter.
    row("keypad Enter in a list", true, "list", Qt::Key_Enter, keypad, "", {"ok"});
    // Left to itself, the multi-line edit would turn Enter into a new line. The default button has
    // to come first.
    row("Enter in a multi-line edit", true, "notes", enter, none, "", {"ok"});
    row("Enter on the default button", true, "ok", enter, none, "", {"ok"});
    // A button with the focus wins over the default button, and only one of the two may be
    // pressed.
    row("Enter on another button presses that one", true, "other", enter, none, "", {"other"});
    row("keypad Enter on the cancel button presses it", true, "cancel", Qt::Key_Enter, keypad, "",
        {"cancel"});
    row("Space on another button", true, "other", Qt::Key_Space, none, "", {"other"});
    row("Esc in an edit", true, "edit", esc, none, "", {"cancel"});
    row("Esc in a list", true, "list", esc, none, "", {"cancel"});
    row("Esc on the default button", true, "ok", esc, none, "", {"cancel"});
    row("Esc on another button", true, "other", esc, none, "", {"cancel"});
    // Ctrl is a modifier that matters, unlike the keypad flag: with it, neither the default button
    // nor a focused button is pressed.
    row("Ctrl+Enter is no Enter", true, "edit", enter, Qt::ControlModifier, "", {});
    row("Ctrl+Enter on a button is no Enter", true, "other", enter, Qt::ControlModifier, "", {});
    // A disabled button swallows nothing on behalf of others: the key must not move on to press
    // another button.
    row("disabled default button", true, "edit", enter, none, "ok", {});
    row("disabled cancel button", true, "list", esc, none, "cancel", {});

    // Enter also presses a focused button in a window that has neither a default nor a cancel
    // button. Without a focused button, Enter and Esc press nothing there.
    row("plain window: Enter on a button", false, "other", enter, none, "", {"other"});
    row("plain window: keypad Enter on a button", false, "ok", Qt::Key_Enter, keypad, "", {"ok"});
    row("plain window: Space on a button", false, "cancel", Qt::Key_Space, none, "", {"cancel"});
    row("plain window: Enter in an edit", false, "edit", enter, none, "", {});
    row("plain window: Enter in a list", false, "list", enter, none, "", {});
    row("plain window: Esc on a button", false, "cancel", esc, none, "", {});
    row("plain window: Esc in a list", false, "list", esc, none, "", {});
}

void TestWindowing::dialogKeys()
{
    QFETCH(bool, dialog);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, disabled);
    QFETCH(QStringList, pressed);

    // The two window types are unrelated apart from their base class, so both branches are cast to
    // Form& to give the conditional one type.
    Form& window = dialog ? static_cast<Form&>(Forms<KeysWindow>::Show())
                          : static_cast<Form&>(Forms<PlainKeysWindow>::Show());
    // A widget gets the application's focus only in the active window, so this wait comes before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (auto* button = window.findChild<QPushButton*>(disabled))
        button->setEnabled(false);
    // The edit, the list and the notes are found by type, as the window has one of each. Any other
    // value is taken as the object name of a button.
    QWidget* target = focus == QLatin1String("edit")
                          ? static_cast<QWidget*>(window.findChild<QLineEdit*>())
                      : focus == QLatin1String("list") ? window.findChild<QListWidget*>()
                      : focus == QLatin1String("notes")
                          ? static_cast<QWidget*>(window.findChild<QPlainTextEdit*>())
                          : window.findChild<QPushButton*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // The key goes to the focused control and not to the window, so that the control's own
    // handling of Enter and Esc takes part in the result.
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QStringList& got = dialog ? Forms<KeysWindow>::Instance()->pressed
                                    : Forms<PlainKeysWindow>::Instance()->pressed;
    QCOMPARE(got, pressed);
}

void TestWindowing::dialogKeysStayInTheirWindow()
{
    KeysWindow& keys = Forms<KeysWindow>::Show();
    WindowB& plain = Forms<WindowB>::Show();
    QVERIFY(QTest::qWaitForWindowActive(&plain));
    // WindowB has no buttons of its own. The keys must not reach the default and cancel buttons of
    // the other open window.
    QTest::keyClick(&plain, Qt::Key_Return);
    QTest::keyClick(&plain, Qt::Key_Escape);
    QCOMPARE(keys.pressed, QStringList{});
    // Esc must not close a window that has no cancel button.
    QVERIFY(Forms<WindowB>::IsLoaded());

    QCOMPARE(DefaultButton(&keys), keys.ok);
    QCOMPARE(CancelButton(&keys), keys.cancel);
    QCOMPARE(DefaultButton(&plain), nullptr);
    // A window has one default button at a time: naming a new one has to take the mark from the
    // old one, as the next two checks show.
    SetDefaultButton(&keys, keys.other);
    QVERIFY(keys.other->isDefault());
    QVERIFY(!keys.ok->isDefault());
    // Sent straight to the edit, although the other window was shown last. The press must come
    // from the new default button alone.
    QTest::keyClick(keys.edit, Qt::Key_Return);
    QCOMPARE(keys.pressed, QStringList{"other"});
}

void TestWindowing::dialogKeyMayUnloadItsWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestWindowing::dialogKeyMayUnloadItsWindow()
{
    QFETCH(int, key);

    AboutLike& about = Forms<AboutLike>::Show();
    // Turns null when the window is destroyed, so the test can check for that without touching a
    // deleted object.
    const QPointer<AboutLike> guard(&about);
    // The focus is put on the edit so that the key reaches the button through the default or
    // cancel role, not because the button itself has the focus.
    about.other->setFocus();
    // The window is unloaded while this key event is still being delivered to one of its children,
    // so it must not be deleted before the call returns.
    QTest::keyClick(about.other, Qt::Key(key));
    QVERIFY(!Forms<AboutLike>::IsLoaded());
    // AboutLike was the only loaded window. The count of 1 also shows that one key press did not
    // unload it twice.
    QCOMPARE(endCalls_, 1);
    FlushDeletes();
    QVERIFY(guard.isNull());
}

// ---- Layout ----------------------------------------------------------

void TestWindowing::twips_data()
{
    // There are 15 twips to the pixel, from 1440 to the inch at 96 pixels, and the result is
    // rounded to the nearest pixel.
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");

    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("an inch") << 1440 << 96;
    // 7 / 15 is 0.47 and becomes 0, while 8 / 15 in the next row is 0.53 and becomes 1.
    QTest::newRow("just under half a pixel") << 7 << 0;
    QTest::newRow("just over half a pixel") << 8 << 1;
    QTest::newRow("one and a half pixels rounds up") << 23 << 2;
    // Plain integer division would give 0 here, and so would adding half a pixel and cutting off:
    // -8 + 7 is -1, and -1 / 15 is 0.
    QTest::newRow("negative rounds away from zero") << -8 << -1;
    QTest::newRow("a window width") << 10170 << 678;
}

void TestWindowing::twips()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(Twips(twips), pixels);
}

void TestWindowing::layoutIsClientAreaInTwips()
{
    // Load() shows this window at the size set in its constructor, so the calls below change a
    // window that is already visible.
    Splash& window = Forms<Splash>::Load();
    auto* label = new QLabel(QStringLiteral("Zeichenfluss"), &window);
    PlaceTwips(label, 240, 1440, 3615, 375);
    FixClientSizeTwips(&window, 8520, 4320);
    window.ShowModeless();

    // 8520 / 15 is 568 and 4320 / 15 is 288. This is the client area, without title bar and
    // borders.
    QCOMPARE(window.size(), QSize(568, 288));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(label->geometry(), QRect(16, 96, 241, 25));
    // Positions count from the corner of the client area, so nothing may shift the label on its
    // way up to the window.
    QCOMPARE(label->mapTo(&window, QPoint(0, 0)), QPoint(16, 96));
    QCOMPARE(TwipsRect(4680, 1920, 5055, 4770), QRect(312, 128, 337, 318));

    // A fixed window must ignore a later resize. The same call on the sizable window below takes
    // effect: 10170 / 15 is 678 and 9075 / 15 is 605.
    ResizeClientTwips(&window, 10170, 9075);
    QCOMPARE(window.size(), QSize(568, 288)); // still fixed
    // Owned by the splash and deleted with it. Qt::Window makes it a window of its own in spite of
    // its parent.
    auto* sizable = new QWidget(&window, Qt::Window);
    ResizeClientTwips(sizable, 10170, 9075);
    QCOMPARE(sizable->size(), QSize(678, 605));
    QVERIFY(sizable->minimumSize() != sizable->maximumSize());
}

void TestWindowing::layoutFont_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Verdana 8.25") << "Verdana" << 8.25 << false;
    QTest::newRow("Verdana 15.75 bold") << "Verdana" << 15.75 << true;
    // No system should have this face, so the row takes the fallback branch of the test.
    QTest::newRow("a face nobody has") << "Kein Solcher Schnitt" << 9.75 << true;
}

void TestWindowing::layoutFont()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);

    const QFont font = LayoutFont(family, points, bold);
    QCOMPARE(font.pointSizeF(), points);
    // QFont only repeats what was asked for. QFontInfo tells which font is really used, and that
    // is what these checks are about.
    const QFontInfo shown(font);
    QCOMPARE(shown.bold(), bold);
    QVERIFY(!shown.fixedPitch());
    // The Verdana rows can take either branch, depending on the fonts installed on the machine
    // that runs the test.
    if (QFontDatabase::hasFamily(family)) {
        QCOMPARE(shown.family(), family);
    } else {
        if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")))
            QSKIP("neither the face nor DejaVu Sans is installed");
        QCOMPARE(shown.family(), QStringLiteral("DejaVu Sans"));
    }
}

// ---- Message box -----------------------------------------------------

using Answers = QList<int>;

void TestWindowing::msgBoxStyles_data()
{
    // A style is a sum: the button set, the icon as a multiple of 16, and the default button as a
    // multiple of 256. 21 is 5 + 16, Retry and Cancel with the stop icon.
    QTest::addColumn<int>("style");
    QTest::addColumn<Answers>("buttons");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("escapeAnswer");

    QTest::newRow("0 OK alone") << 0 << Answers{1} << 1 << 1;
    QTest::newRow("16 stop icon, OK") << 16 << Answers{1} << 1 << 1;
    QTest::newRow("21 stop icon, Retry and Cancel") << 21 << Answers{4, 2} << 4 << 2;
    QTest::newRow("64 information, OK") << 64 << Answers{1} << 1 << 1;
    QTest::newRow("1 OK and Cancel") << 1 << Answers{1, 2} << 1 << 2;
    QTest::newRow("1+256 Cancel the default") << 257 << Answers{1, 2} << 2 << 2;
    // 0 stands for no answer: with Abort, Retry and Ignore, neither Esc nor a close request may
    // pick one of the buttons.
    QTest::newRow("2 Abort, Retry, Ignore: no escape") << 2 << Answers{3, 4, 5} << 3 << 0;
    // 514 is 2 + 512, and 512 / 256 = 2 moves the default two places on from the first button, to
    // Ignore (5).
    QTest::newRow("2+512 Ignore the default") << 514 << Answers{3, 4, 5} << 5 << 0;
    QTest::newRow("3 Yes, No, Cancel") << 3 << Answers{6, 7, 2} << 6 << 2;
    QTest::newRow("4+32+256 Yes, No, No the default") << 292 << Answers{6, 7} << 7 << 7;
    // The default and the escape answer are independent: Yes (6) stays the default although
    // escaping gives No (7).
    QTest::newRow("4 Yes, No: escaped, No") << 4 << Answers{6, 7} << 6 << 7;
    // 773 is 5 + 768, which asks for the fourth button of only two. The default falls back to the
    // first one, Retry (4).
    QTest::newRow("5+768 a default beyond the buttons is the first")
        << 773 << Answers{4, 2} << 4 << 2;
    QTest::newRow("64+256 OK alone is the default whatever is asked")
        << 320 << Answers{1} << 1 << 1;
}

void TestWindowing::msgBoxStyles()
{
    QFETCH(int, style);
    QFETCH(Answers, buttons);
    QFETCH(int, defaultAnswer);
    QFETCH(int, escapeAnswer);

    // Copied into a QList so that both sides of the comparison have the type of the column. The
    // order counts here, as it decides which button 256 and 512 refer to.
    const std::vector<int> decoded = MsgBoxButtons(style);
    QCOMPARE(Answers(decoded.begin(), decoded.end()), buttons);
    QCOMPARE(MsgBoxDefaultAnswer(style), defaultAnswer);
    QCOMPARE(MsgBoxEscapeAnswer(style), escapeAnswer);
}

void TestWindowing::realMsgBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QStringList>("buttons"); // sorted
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("answer");

    const QString app = QStringLiteral("Zeichenfluss");
    QTest::newRow("0 without title, Enter gives OK")
        << 0 << "" << QStringList{"enter"} << app << QStringList{"OK"} << "OK"
        << int(QMessageBox::NoIcon) << 1;
    QTest::newRow("16 close button gives OK")
        << 16 << "" << QStringList{"close"} << app << QStringList{"OK"} << "OK"
        << int(QMessageBox::Critical) << 1;
    QTest::newRow("21 Enter gives Retry")
        << 21 << "" << QStringList{"enter"} << app << QStringList{"Abbrechen", "Wiederholen"}
        << "Wiederholen" << int(QMessageBox::Critical) << 4;
    QTest::newRow("21 Abbrechen gives Cancel") << 21 << "" << QStringList{"click:Abbrechen"} << app
                                               << QStringList{"Abbrechen", "Wiederholen"}
                                               << "Wiederholen" << int(QMessageBox::Critical) << 2;
    QTest::newRow("21 Esc gives Cancel")
        << 21 << "" << QStringList{"escape"} << app << QStringList{"Abbrechen", "Wiederholen"}
        << "Wiederholen" << int(QMessageBox::Critical) << 2;
    QTest::newRow("21 close button gives Cancel")
        << 21 << "" << QStringList{"close"} << app << QStringList{"Abbrechen", "Wiederholen"}
        << "Wiederholen" << int(QMessageBox::Critical) << 2;
    QTest::newRow("64 own title, Esc gives OK")
        << 64 << "Hinweis" << QStringList{"escape"} << "Hinweis" << QStringList{"OK"} << "OK"
        << int(QMessageBox::Information) << 1;
    QTest::newRow("4+32 Yes/No: Esc gives No")
        << 36 << "" << QStringList{"escape"} << app << QStringList{"Ja", "Nein"} << "Ja"
        << int(QMessageBox::Question) << 7;
    // 292 is 4 + 32 + 256, so the second button, "Nein", is the default. The close request gives
    // No by way of the escape answer, whichever button is the default.
    QTest::newRow("4+32+256 Yes/No: a close request gives No")
        << 292 << "" << QStringList{"close"} << app << QStringList{"Ja", "Nein"} << "Nein"
        << int(QMessageBox::Question) << 7;
    // The box must come back on its own after being minimised, and still take an answer
    // afterwards.
    QTest::newRow("4+32 Yes/No: minimised, back, then Ja")
        << 36 << "" << QStringList{"minimise", "click:Ja"} << app << QStringList{"Ja", "Nein"}
        << "Ja" << int(QMessageBox::Question) << 6;
    QTest::newRow("0 minimised, back, then Enter")
        << 0 << "" << QStringList{"minimise", "enter"} << app << QStringList{"OK"} << "OK"
        << int(QMessageBox::NoIcon) << 1;
    // "escape" and "close" are not the last actions, so DriveNextBox() reports a failure if either
    // of them closes the box.
    QTest::newRow("2 Abort/Retry/Ignore: Esc and close do nothing, Ignorieren gives Ignore")
        << 2 << "" << QStringList{"escape", "close", "click:Ignorieren"} << app
        << QStringList{"Abbrechen", "Ignorieren", "Wiederholen"} << "Abbrechen"
        << int(QMessageBox::NoIcon) << 5;
    // 307 is 3 + 48 + 256: Yes, No and Cancel with the warning icon and the second button, No, as
    // the default.
    QTest::newRow("3+48+256 Enter gives No")
        << 307 << "" << QStringList{"enter"} << app << QStringList{"Abbrechen", "Ja", "Nein"}
        << "Nein" << int(QMessageBox::Warning) << 7;
}

void TestWindowing::realMsgBox()
{
    QFETCH(int, style);
    QFETCH(QString, title);
    QFETCH(QStringList, actions);
    QFETCH(QString, shownTitle);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(int, icon);
    QFETCH(int, answer);

    // Looks like markup on purpose. In a box that interpreted it, the tags would vanish and the
    // entity would turn into a plain ampersand, hence the PlainText check below.
    const QString text = QStringLiteral("E: ist nicht erreichbar <b>&amp;</b>");
    BoxSeen seen;
    // Comes first because MsgBox() does not return until the box is answered.
    DriveNextBox(&seen, actions);
    const int result = MsgBox(text, style, title);

    QVERIFY(seen.found);
    QCOMPARE(seen.failedActions, QStringList{});
    QCOMPARE(result, answer);
    QCOMPARE(seen.title, shownTitle);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.defaultButton, defaultButton);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    // A close button only where a close request has an answer that the
    // box offers as a button of its own: Cancel, or OK alone.
    const int escape = MsgBoxEscapeAnswer(style);
    // Styles 4 and 36 escape to No (7), so they offer no close button even though a close request
    // that does arrive is answered with No.
    QCOMPARE(seen.closeButton, escape == AnswerCancel || escape == AnswerOK);
    QCOMPARE(seen.owner, nullptr); // no window is active
}

void TestWindowing::msgBoxBelongsToTheActiveWindow()
{
    WindowA& window = Forms<WindowA>::Show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    BoxSeen seen;
    DriveNextBox(&seen, {"enter"});
    QCOMPARE(MsgBox(QStringLiteral("Hinweis"), StyleInformation), int(AnswerOK));
    QVERIFY(seen.found);
    QCOMPARE(seen.owner, &window);
    // Gone with its answer, not kept until its owner goes.
    QCOMPARE(window.findChildren<QMessageBox*>(), QList<QMessageBox*>{});
}

void TestWindowing::msgBoxSeam_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Answers>("queued");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<int>("answer");

    // An empty title is replaced before the call reaches the recorder, so the recorder sees what a
    // user would have seen.
    QTest::newRow("no title: the program's title") << 64 << "" << Answers{} << "Zeichenfluss" << 1;
    QTest::newRow("own title passed on") << 0 << "Fehler" << Answers{} << "Fehler" << 1;
    QTest::newRow("queued Cancel on Retry/Cancel") << 21 << "" << Answers{2} << "Zeichenfluss" << 2;
    // With nothing queued, the recorder answers with the default button, Retry (4) for style 21.
    QTest::newRow("unanswered Retry/Cancel gets Retry")
        << 21 << "" << Answers{} << "Zeichenfluss" << 4;
}

void TestWindowing::msgBoxSeam()
{
    QFETCH(int, style);
    QFETCH(QString, title);
    QFETCH(Answers, queued);
    QFETCH(QString, shownTitle);
    QFETCH(int, answer);

    // While it lives, MsgBox() calls go to the recorder and return at once. No box opens and no
    // driver is needed, as the check of activeModalWidget() confirms.
    MsgBoxRecorder recorder;
    for (int queuedAnswer : queued)
        recorder.Answer(queuedAnswer);
    QCOMPARE(MsgBox(QStringLiteral("Nachricht"), style, title), answer);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QCOMPARE(recorder.Calls().size(), std::size_t{1});
    const MsgBoxCall& call = recorder.Calls().front();
    QCOMPARE(call.text, QStringLiteral("Nachricht"));
    QCOMPARE(call.style, style);
    QCOMPARE(call.title, shownTitle);
    // A queued answer that was not used up would mean that fewer boxes were asked for than the
    // test expected.
    QCOMPARE(recorder.PendingAnswers(), 0);
}

void TestWindowing::msgBoxSeamSeesPointerAndNests()
{
    MsgBoxRecorder outer;
    {
        // The innermost recorder gets the calls. When it goes out of scope, the outer one takes
        // over again.
        MsgBoxRecorder inner;
        // Queued answers are used up in the order they were added: Retry for the first box, Cancel
        // for the second.
        inner.Answer(AnswerRetry).Answer(AnswerCancel);
        SetMousePointer(PointerHourglass);
        QCOMPARE(MsgBox(QStringLiteral("eins"), 21), int(AnswerRetry));
        SetMousePointer(PointerDefault);
        QCOMPARE(MsgBox(QStringLiteral("zwei"), 21), int(AnswerCancel));
        QCOMPARE(inner.Calls().size(), std::size_t{2});
        // The pointer is noted at each call, so the first entry keeps the hourglass although the
        // pointer was changed back before the second box.
        QCOMPARE(inner.Calls()[0].mousePointer, int(PointerHourglass));
        QCOMPARE(inner.Calls()[1].mousePointer, int(PointerDefault));
    }
    QCOMPARE(MsgBox(QStringLiteral("drei")), int(AnswerOK));
    // Just 1: the two calls answered by the inner recorder were not passed on to the outer one.
    QCOMPARE(outer.Calls().size(), std::size_t{1});
    QCOMPARE(outer.Calls()[0].text, QStringLiteral("drei"));
}

// ---- Mouse pointer ---------------------------------------------------

void TestWindowing::mousePointer_data()
{
    QTest::addColumn<Answers>("settings");
    QTest::addColumn<int>("pointer");
    QTest::addColumn<int>("cursor"); // -1: no override cursor

    QTest::newRow("hourglass") << Answers{11} << 11 << int(Qt::WaitCursor);
    // Qt keeps override cursors on a stack. If each hourglass pushed one, a single return to the
    // default would leave one behind, so setting it twice must add only one.
    QTest::newRow("hourglass twice, then default") << Answers{11, 11, 0} << 0 << -1;
    QTest::newRow("default alone") << Answers{0} << 0 << -1;
    QTest::newRow("hourglass, then arrow with hourglass")
        << Answers{11, 13} << 13 << int(Qt::BusyCursor);
    QTest::newRow("hourglass back after default")
        << Answers{11, 0, 11} << 11 << int(Qt::WaitCursor);
}

void TestWindowing::mousePointer()
{
    QFETCH(Answers, settings);
    QFETCH(int, pointer);
    QFETCH(int, cursor);

    Forms<WindowA>::Show();
    for (int setting : settings)
        SetMousePointer(setting);
    QCOMPARE(MousePointer(), pointer);
    const QCursor* override = QGuiApplication::overrideCursor();
    // -1 stands for no override cursor, as the column is an int and cannot hold a null pointer.
    QCOMPARE(override != nullptr ? int(override->shape()) : -1, cursor);

    // One step back to the default leaves no override cursor behind.
    SetMousePointer(PointerDefault);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestWindowing::unknownMousePointerIsRefused()
{
    SetMousePointer(PointerHourglass);
    // A refused value must leave everything as it was: the pointer set before and its cursor are
    // both still in place below.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SetMousePointer(99));
    QCOMPARE(MousePointer(), int(PointerHourglass));
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// ---- Paths in messages -----------------------------------------------

void TestWindowing::pathText_data()
{
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray("/daten/kunden.csv") << "/daten/kunden.csv";
    // The literal is split because a hex escape takes in all hex digits that follow. Written in
    // one piece, \x9f and the letter e would run together into one escape.
    QTest::newRow("umlauts") << QByteArray("/daten/Gr\xc3\xbc\xc3\x9f"
                                           "e-utf8.csv")
                             << QString::fromUtf8("/daten/Grüße-utf8.csv");
    // The byte 0xFF never occurs in UTF-8, so it appears as the replacement character U+FFFD while
    // the rest of the path stays readable.
    QTest::newRow("a byte that is no text")
        << QByteArray("/daten/\xff.txt") << QStringLiteral("/daten/\uFFFD.txt");
}

void TestWindowing::pathText()
{
#ifdef _WIN32
    QSKIP("native paths are UTF-16 here");
#else
    QFETCH(QByteArray, native);
    QFETCH(QString, text);
    // The bytes go into the path unchanged, so the conversion to text under test happens in
    // PathText() alone.
    QCOMPARE(PathText(std::filesystem::path(native.toStdString())), text);
#endif
}

// Supplies main() with the application object that the windows need. The generated moc file has to
// be included below, because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestWindowing)
#include "tst_windowing.moc"
