// The main window and its chooser with the system's own drive table while a
// mount does not answer: once somewhere that is no drive, once behind a link
// in an ordinary folder, once as a drive under /mnt; and a drive whose
// server has gone. No step waits for the hung mount longer than its bound,
// and meanwhile the window repaints and answers its close button; every
// step is watched, and a watchdog wakes the mount so that a test that would
// hang fails instead. Needs root, /dev/fuse and bindfs.

#include "mainwindow/mainform.h"

#include "msgboxrecorder.h"
#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/chooser/drives.h"
#include "platform/chooser/filelistbox.h"
#include "platform/chooser/lookup.h"
#include "platform/windowing/forms.h"
#include "platform/windowing/msgbox.h"
#include "testdrives.h"
#include "testwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifdef __linux__
#include "hungmount.h"

#ifdef ZF_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::DirListBox;
using platform::DriveListBox;
using platform::FileListBox;
using platform::Forms;
using testdrives::Texts;
using testdrives::Touch;
using testfiles::HungMount;

namespace {

// Far more than any step takes on folders that answer, and than the longest
// bound on one that does not.
constexpr auto kLimit = 5000ms;

// How soon the window must be gone after its close button was pressed.
constexpr auto kCloseLimit = 3000ms;

// The title bar's close button. On X11 as the window manager sends it, a
// WM_DELETE_WINDOW message that reaches the window through Qt's queue of
// window-system events; elsewhere as Qt's close event.
bool PressCloseButton(QWidget* window)
{
#ifdef ZF_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection =
        QGuiApplication::platformName() == QLatin1String("xcb") && x11 != nullptr
            ? x11->connection()
            : nullptr;
    if (connection != nullptr && window != nullptr && window->isVisible()) {
        const auto atom = [&](const char* name) {
            const xcb_intern_atom_cookie_t cookie =
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
            const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return found;
        };
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window->winId());
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        return true;
    }
#endif
    return testwindows::CloseByTitleBar(window);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// The test's folders name its process, so that a run that was killed can
// be told by the next one, which takes its folders away.
QString FolderTemplate()
{
    return QDir::tempPath() + QStringLiteral("/tst_hungmount-%1-XXXXXX").arg(::getpid());
}

void RemoveFoldersOfEndedRuns()
{
    const QRegularExpression name(QStringLiteral("^tst_hungmount-(\\d+)-"));
    const QDir temp(QDir::tempPath());
    for (const QString& entry :
         temp.entryList({"tst_hungmount-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = name.match(entry);
        const pid_t owner = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            QDir(temp.filePath(entry)).removeRecursively();
    }
}

QStringList Items(const DriveListBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

} // namespace

class TstHungMount : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RemoveFoldersOfEndedRuns(); }
    void init();
    void cleanup();

    void aHungMountThatIsNoDriveHoldsUpNothing();
    void aLinkToAHungMountIsListedButCannotBeEntered();
    void aHungDriveHoldsUpOnlyItself();
    void aDriveWhoseServerHasGoneIsUnreachable();
    void theWindowRepaintsAndClosesWhileItWaits_data();
    void theWindowRepaintsAndClosesWhileItWaits();

private:
    DirListBox* Folders() const { return form->findChild<DirListBox*>("lstFolders"); }
    DriveListBox* DriveList() const { return form->findChild<DriveListBox*>("lstDrives"); }
    FileListBox* Files() const { return form->findChild<FileListBox*>("lstFiles"); }
    // As the user: select the folder, press Enter.
    void Open(const QString& name) const
    {
        if (QListWidgetItem* item = Folders()->findItems(name, Qt::MatchExactly).value(0)) {
            Folders()->setCurrentItem(item);
            QTest::keyClick(Folders(), Qt::Key_Return);
        }
    }
    // Mounts the test's mirror at `at`; the test skips when it cannot.
    bool MountAt(const QString& at, std::string& why);
    // A stopped mount behind the link Kunden/Netz; false with the reason
    // when it cannot be made.
    bool HungLink(std::string& why);
    // Loads the window, goes down and up a folder on the root drive and
    // opens and closes the drop-down list: all that must not wait.
    std::chrono::milliseconds UseTheWindow();
    void WakeAll() const
    {
        for (const auto& mount : mounts)
            mount->Wake();
    }

    QTemporaryDir dir{FolderTemplate()};
    QString top;
    QString start;
    QString offered; // a mount point the drive list offers
    std::vector<std::unique_ptr<HungMount>> mounts;
    Mainform* form = nullptr;
    platform::EndOfProgramHandler previousEnd;
};

void TstHungMount::init()
{
    QVERIFY(dir.isValid());
    top = QDir::cleanPath(dir.path());
    start = QDir::currentPath();
    offered = QStringLiteral("/mnt/zf-hung-%1").arg(::getpid());
    QDir().mkpath(top + "/Spiegel/Ordner");
    QDir().mkpath(top + "/Daten/Kunden/Archiv");
    Touch(top + "/Daten/Kunden/kunden.csv");
    QVERIFY(QDir::setCurrent(top + "/Daten/Kunden"));
    previousEnd = platform::SetEndOfProgramHandler([] {});
}

void TstHungMount::cleanup()
{
    WakeAll();
    if (form != nullptr)
        Forms<Mainform>::Unload();
    form = nullptr;
    testwindows::FlushDeletes();
    platform::SetEndOfProgramHandler(std::move(previousEnd));
    QDir::setCurrent(start); // off the mounts, which can go now
    mounts.clear();
    QFile::remove(top + "/Daten/Kunden/Netz");
    QDir().rmdir(offered);
    dir.remove(), dir = QTemporaryDir(FolderTemplate());
}

bool TstHungMount::MountAt(const QString& at, std::string& why)
{
    mounts.push_back(std::make_unique<HungMount>());
    return mounts.back()->Mount((top + "/Spiegel").toStdString(), at.toStdString(), why);
}

bool TstHungMount::HungLink(std::string& why)
{
    if (!MountAt(top + "/Haengt", why))
        return false;
    if (!QFile::link(top + "/Haengt", top + "/Daten/Kunden/Netz"))
        return why = "no link can be made", false;
    mounts.back()->Stop();
    return true;
}

std::chrono::milliseconds TstHungMount::UseTheWindow()
{
    return testfiles::Bounded(
        kLimit, [this] { WakeAll(); },
        [this] {
            if (form == nullptr)
                form = &Forms<Mainform>::Load();
            Open("Archiv");
            Open("Kunden");
            Open(QFileInfo(top).fileName()); // shows the hung mount point as a subfolder
            Open("Daten");
            Open("Kunden");
            DriveList()->showPopup();
            DriveList()->hidePopup();
        });
}

void TstHungMount::aHungMountThatIsNoDriveHoldsUpNothing()
{
    std::string why;
    if (!MountAt(top + "/Haengt", why))
        QSKIP(why.c_str());
    mounts.back()->Stop();

    const auto took = UseTheWindow();
    QVERIFY2(took < kLimit, "the window waited for a mount that is no drive");
    QCOMPARE(Folders()->Path(), top + "/Daten/Kunden");
    QCOMPARE(DriveList()->Root(), QString("/"));
    QVERIFY(!Items(*DriveList()).join('\n').contains("Haengt"));
}

void TstHungMount::aLinkToAHungMountIsListedButCannotBeEntered()
{
    std::string why;
    if (!HungLink(why))
        QSKIP(why.c_str());

    const auto took = testfiles::Bounded(
        kLimit, [this] { WakeAll(); },
        [this] {
            form = &Forms<Mainform>::Load();
            QVERIFY(Texts(*Folders()).contains("Netz")); // among the folders, not asked
            QCOMPARE(Texts(*Files()), QStringList{"kunden.csv"});
            Open("Netz");
        });
    QVERIFY2(took < kLimit, "the window waited for the link's target");
    // As a folder that cannot be entered: the folder list stands on it, the
    // other lists and the current folder stay.
    QCOMPARE(Folders()->Path(), top + "/Daten/Kunden/Netz");
    QCOMPARE(Files()->Path(), top + "/Daten/Kunden");
    QCOMPARE(Texts(*Files()), QStringList{"kunden.csv"});
    QCOMPARE(DriveList()->Root(), QString("/"));
    QCOMPARE(QDir::currentPath(), top + "/Daten/Kunden");
}

void TstHungMount::aHungDriveHoldsUpOnlyItself()
{
    form = &Forms<Mainform>::Load();
    std::string why;
    if (!MountAt(offered, why))
        QSKIP(why.c_str());
    // A new mount is seen without the drop-down list: the table says it changed.
    QCOMPARE(platform::FindDrive(offered).root, offered);
    mounts.back()->Stop();

    auto took = UseTheWindow();
    QVERIFY2(took < kLimit, "the window waited for a drive that was not used");
    QVERIFY(Items(*DriveList()).contains(offered)); // offered, though it does not answer
    QCOMPARE(Folders()->Path(), top + "/Daten/Kunden");

    // Started while the drive does not answer, as after a network has gone.
    Forms<Mainform>::Unload();
    testwindows::FlushDeletes();
    form = nullptr;
    took = UseTheWindow();
    QVERIFY2(took < kLimit, "the window waited at its start for a drive that was not used");

    // Choosing the drive itself: no answer within its bound is the
    // unreachable-drive message, once more for Retry; Cancel goes back.
    {
        platform::MsgBoxRecorder boxes;
        boxes.Answer(platform::AnswerRetry).Answer(platform::AnswerCancel);
        took = testfiles::Bounded(
            kLimit, [this] { WakeAll(); }, [this] { DriveList()->SetDrive(offered); });
        QVERIFY2(took < kLimit, "the window waited for the drive beyond its bound");
        QCOMPARE(boxes.Calls().size(), std::size_t(2));
        for (const platform::MsgBoxCall& box : boxes.Calls()) {
            QCOMPARE(box.text, offered + " ist nicht erreichbar");
            QCOMPARE(box.style, platform::StyleRetryCancel + platform::StyleCritical);
        }
        QCOMPARE(DriveList()->Root(), QString("/"));
        QCOMPARE(Folders()->Path(), top + "/Daten/Kunden");
    }

    // Once it answers again, choosing it opens it.
    WakeAll();
    platform::MsgBoxRecorder boxes;
    bool opened = false;
    for (int i = 0; i < 50 && !opened; ++i) {
        // The question left waiting must first get its answer.
        DriveList()->SetDrive(offered);
        opened = Folders()->Path() == offered;
        if (!opened)
            QTest::qWait(100);
    }
    QVERIFY(opened);
    QVERIFY(Folders()->findItems("Ordner", Qt::MatchExactly).size() == 1);
}

void TstHungMount::aDriveWhoseServerHasGoneIsUnreachable()
{
    std::string why;
    if (!MountAt(offered, why))
        QSKIP(why.c_str());
    mounts.back()->Kill();

    platform::MsgBoxRecorder boxes;
    boxes.Answer(platform::AnswerCancel);
    const auto took = testfiles::Bounded(
        kLimit, [this] { WakeAll(); },
        [this] {
            form = &Forms<Mainform>::Load();
            DriveList()->showPopup();
            DriveList()->hidePopup();
            DriveList()->SetDrive(offered);
        });
    QVERIFY(took < kLimit);
    QVERIFY(Items(*DriveList()).contains(offered));
    QCOMPARE(boxes.Calls().size(), std::size_t(1));
    QCOMPARE(boxes.Calls()[0].text, offered + " ist nicht erreichbar");
    QCOMPARE(DriveList()->Root(), QString("/")); // Cancel: back to the start drive
    QCOMPARE(Folders()->Path(), top + "/Daten/Kunden");
}

void TstHungMount::theWindowRepaintsAndClosesWhileItWaits_data()
{
    QTest::addColumn<bool>("drive");
    QTest::newRow("choosing a stopped drive") << true;
    QTest::newRow("opening a link to a stopped mount") << false;
}

void TstHungMount::theWindowRepaintsAndClosesWhileItWaits()
{
    QFETCH(bool, drive);
    std::string why;
    if (drive ? !MountAt(offered, why) : !HungLink(why))
        QSKIP(why.c_str());
    if (drive)
        mounts.back()->Stop();
    form = &Forms<Mainform>::Show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const PaintCounter paints(form);
    QPointer<Mainform> window(form);

    // While the window waits: a repaint, then the title bar's close button.
    QElapsedTimer sinceClose;
    int paintsBeforeClose = -1;
    QTimer::singleShot(100ms, form, [&] { window->update(); });
    QTimer::singleShot(300ms, form, [&] {
        paintsBeforeClose = paints.Count();
        sinceClose.start();
        QVERIFY(PressCloseButton(window));
    });

    platform::MsgBoxRecorder boxes;
    const auto took = testfiles::Bounded(
        kLimit, [this] { WakeAll(); },
        [&] {
            if (drive)
                DriveList()->SetDrive(offered);
            else
                Open("Netz");
            while (window != nullptr && Forms<Mainform>::IsLoaded() &&
                   (!sinceClose.isValid() || sinceClose.elapsed() < 2 * kCloseLimit.count())) {
                QCoreApplication::processEvents();
                testwindows::FlushDeletes();
            }
        });
    form = nullptr;
    QVERIFY2(took < kLimit, "the window waited");
    QVERIFY2(paintsBeforeClose > 0, "the window did not repaint while it waited");
    QVERIFY(sinceClose.isValid());
    QVERIFY2(!Forms<Mainform>::IsLoaded(), "the window did not close");
    QVERIFY2(sinceClose.elapsed() < kCloseLimit.count(), "the window closed too late");
    QVERIFY(boxes.Calls().empty()); // closed: nothing more is asked
}

QTEST_MAIN(TstHungMount)
#include "tst_hungmount.moc"

#else
class TstHungMount : public QObject {
    Q_OBJECT

private slots:
    void skipped() { QSKIP("FUSE mounts are Linux only"); }
};

QTEST_MAIN(TstHungMount)
#include "tst_hungmount.moc"
#endif
