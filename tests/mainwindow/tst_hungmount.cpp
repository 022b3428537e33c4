// The main window and its chooser with the system's own drive table while a
// mount does not answer: once somewhere that is no drive, once as a drive
// under /mnt; and a drive whose server has gone. Only a step on the hung
// drive itself may wait for it; every step is watched, and a watchdog wakes
// the mount so that a test that would hang fails instead. Needs root,
// /dev/fuse and bindfs.

#include "mainwindow/mainform.h"

#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/chooser/drives.h"
#include "platform/windowing/forms.h"
#include "platform/windowing/msgboxrecorder.h"
#include "testdrives.h"
#include "testwindows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef __linux__
#include "hungmount.h"

#include <chrono>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::DirListBox;
using platform::DriveListBox;
using platform::Forms;
using testdrives::Touch;
using testfiles::HungMount;

namespace {

// Far more than any step takes on folders that answer.
constexpr auto kLimit = 5000ms;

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
    void init();
    void cleanup();

    void aHungMountThatIsNoDriveHoldsUpNothing();
    void aHungDriveHoldsUpOnlyItself();
    void aDriveWhoseServerHasGoneIsUnreachable();

private:
    DirListBox* Folders() const { return form->findChild<DirListBox*>("lstFolders"); }
    DriveListBox* DriveList() const { return form->findChild<DriveListBox*>("lstDrives"); }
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
    // Loads the window, goes down and up a folder on the root drive and
    // opens and closes the drop-down list: all that must not wait.
    std::chrono::milliseconds UseTheWindow();
    void WakeAll() const
    {
        for (const auto& mount : mounts)
            mount->Wake();
    }

    QTemporaryDir dir;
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
    QDir().rmdir(offered);
    dir.remove(), dir = {};
}

bool TstHungMount::MountAt(const QString& at, std::string& why)
{
    mounts.push_back(std::make_unique<HungMount>());
    return mounts.back()->Mount((top + "/Spiegel").toStdString(), at.toStdString(), why);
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

    // Choosing the drive itself waits until it answers, then goes on.
    platform::MsgBoxRecorder boxes;
    took = testfiles::Bounded(
        1500ms, [this] { WakeAll(); }, [this] { DriveList()->SetDrive(offered); });
    QVERIFY2(took >= 1500ms, "the mount answered while it should not");
    QVERIFY(boxes.Calls().empty());
    QCOMPARE(Folders()->Path(), offered);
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
