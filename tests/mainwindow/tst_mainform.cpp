// The main window on real folders with a drive table of the test's own:
// start state, navigating, unreachable drives, failures, conversion, exit,
// resizing and the layout.

#include "mainwindow/mainform.h"

#include "msgboxrecorder.h"
#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/chooser/filelistbox.h"
#include "platform/windowing/forms.h"
#include "platform/windowing/layout.h"
#include "platform/windowing/syscolors.h"
#include "testdrives.h"
#include "unprivileged.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using platform::DirListBox;
using platform::DriveListBox;
using platform::FileListBox;
using platform::Forms;
using platform::MsgBoxRecorder;
using testdrives::TestDrives;
using testdrives::Texts;
using testdrives::Touch;

namespace {

// The leading space lets a drive's text go straight in front: "E:" + kUnreachable gives "E: ist
// nicht erreichbar".
const QString kUnreachable = QStringLiteral(" ist nicht erreichbar");
constexpr int kRetryCancelStop = platform::StyleRetryCancel + platform::StyleCritical; // 21

} // namespace

// Qt Test runs init() before and cleanup() after each test and each data row, so a test starts
// with new folders, a new drive table and a newly loaded window. What they must put back is state
// of the whole process: the current folder and the end-of-program handler.
class TstMainform : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsOnTheCurrentFolder();
    void goesDownAndUpAFolder();
    void readsTheDrivesOnlyOnceTheyChanged();
    void changesTheDrive();
    void aDriveReopensItsLastFolderAcrossANestedDrive();
    void anUnreachableDriveIsReportedUntilRetryOrCancel_data();
    void anUnreachableDriveIsReportedUntilRetryOrCancel();
    void otherFailuresAreReportedAndFallBack();
    void aFolderThatCannotBeEnteredKeepsTheFiles();
    void convertsTheSelectedFile();
    void aNewTargetAppearsOnlyWhenTheListIsFilledAgain();
    void doubleClickingAFileStartsNothing();
    void exitUnloadsTheWindow();
    void resizingMovesNothing();
    void layout_data();
    void layout();
    void focusOrder();

private:
    // Finds a control by object name and type together, so a control of another type counts as
    // missing. A miss ends the whole run through qFatal, which is why callers use the result
    // without a null check.
    template <class T> T* Control(const char* name) const
    {
        T* control = form->findChild<T*>(QLatin1String(name));
        if (control == nullptr)
            qFatal("no control %s", name);
        return control;
    }
    FileListBox* Files() const { return Control<FileListBox>("lstFiles"); }
    DirListBox* Folders() const { return Control<DirListBox>("lstFolders"); }
    DriveListBox* DriveList() const { return Control<DriveListBox>("lstDrives"); }
    // The chooser lists report paths with the system's separators, while QDir::currentPath() uses
    // forward slashes. Compare the first with Native(path) and the second with top + path.
    QString Native(const QString& path) const { return QDir::toNativeSeparators(top + path); }
    void Open(const QString& subfolder); // as the user: select it, press Enter
    void PickDrive(const QString& text); // as the user: drop the list down, click
    void SelectFile(const QString& name);

    QTemporaryDir dir;
    QString top;
    // The current folder from before the test, which cleanup() goes back to before the temporary
    // folder is removed.
    QString start;
    // Made before the window is loaded and dropped only after it is unloaded and deleted, so the
    // window has this table for its whole life.
    std::unique_ptr<TestDrives> drives;
    // Not owned here: the window is loaded and unloaded through Forms<Mainform>. After
    // exitUnloadsTheWindow it points to a deleted window, so cleanup() must not use it.
    Mainform* form = nullptr;
    int endCalls = 0;
    platform::EndOfProgramHandler previousEnd;
};

// The order matters: folders, drive table and current folder must be in place before Load(),
// because the window takes its first drive and folder from them.
void TstMainform::init()
{
    QVERIFY(dir.isValid());
    top = QDir::cleanPath(dir.path());
    start = QDir::currentPath();
    drives = std::make_unique<TestDrives>();
    testdrives::AddDrivesCDE(*drives, top);
    QDir().mkpath(top + "/C/Kunden/Archiv");
    QDir().mkpath(top + "/D/Export");
    Touch(top + "/C/Kunden/kunden.csv");
    Touch(top + "/C/Kunden/KUNDEN.TXT");
    // Matches neither *.csv nor *.txt, so the file list must leave it out, though it counts as a
    // file on disk.
    Touch(top + "/C/Kunden/notiz.doc");
    Touch(top + "/C/Kunden/Archiv/alt.csv");
    Touch(top + "/D/export.txt");
    Touch(top + "/E/stick.csv");
    QVERIFY(QDir::setCurrent(top + "/C/Kunden"));

    endCalls = 0;
    // Counts in place of the handler set so far, which is kept so that cleanup() can put it back.
    // The count starts at 0 for each test.
    previousEnd = platform::SetEndOfProgramHandler([this] { ++endCalls; });
    form = &Forms<Mainform>::Load();
}

// Undoes init() in reverse: the window goes while the counting handler and the drive table are
// still set, and the current folder is left before it is deleted.
void TstMainform::cleanup()
{
    Forms<Mainform>::Unload();
    // Objects released with deleteLater() are destroyed only when such events are delivered. Doing
    // it here makes sure that the window is gone before the drive table and the folders are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetEndOfProgramHandler(std::move(previousEnd));
    QDir::setCurrent(start);
    drives.reset();
    // Assigning a new QTemporaryDir gives the next init() an empty folder with a name of its own.
    dir.remove(), dir = {};
}

// The folder list also holds the folders on the way down to the open one, so the same call goes up
// as well: from Archiv, Open("Kunden") opens the parent. A failed check leaves only this helper;
// the test is marked as failed, but its next line still runs.
void TstMainform::Open(const QString& subfolder)
{
    QListWidgetItem* item = Folders()->findItems(subfolder, Qt::MatchExactly).value(0);
    QVERIFY2(item != nullptr, qPrintable(subfolder));
    Folders()->setCurrentItem(item);
    QTest::keyClick(Folders(), Qt::Key_Return);
}

// Goes through the popup with a real click, unlike SetDrive(), which sets the drive from code. The
// window has to be on screen. The popup must be visible before its row is measured, and closed
// again before the test looks at the result.
void TstMainform::PickDrive(const QString& text)
{
    DriveListBox* list = DriveList();
    list->showPopup();
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    const QRect row = view->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_VERIFY(!view->isVisible());
}

// An item view takes its mouse events on the viewport, and visualItemRect() is in the viewport's
// coordinates, so the click has to go there. Show the window first, so that the rows are laid out.
void TstMainform::SelectFile(const QString& name)
{
    QListWidgetItem* item = Files()->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY2(item != nullptr, qPrintable(name));
    QTest::mouseClick(Files()->viewport(), Qt::LeftButton, {},
                      Files()->visualItemRect(item).center());
}

void TstMainform::startsOnTheCurrentFolder()
{
    QCOMPARE(DriveList()->Drive(), QString("C: [System]"));
    QCOMPARE(form->LastDrive(), QString("C: [System]"));
    QCOMPARE(Folders()->Path(), Native("/C/Kunden"));
    QCOMPARE(Files()->Path(), Native("/C/Kunden"));
    QCOMPARE(Texts(*Files()), QStringList({"kunden.csv", "KUNDEN.TXT"}));
    // -1 means that no file is selected.
    QCOMPARE(Files()->ListIndex(), -1);

    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(QApplication::focusWidget(), Files());
    // Checked again now that the list has the focus, because a Qt item view may make its first row
    // current when it gets it.
    QCOMPARE(Files()->ListIndex(), -1);
}

void TstMainform::goesDownAndUpAFolder()
{
    Open("Archiv");
    QCOMPARE(Folders()->Path(), Native("/C/Kunden/Archiv"));
    QCOMPARE(Texts(*Files()), QStringList({"alt.csv"}));
    QCOMPARE(QDir::currentPath(), top + "/C/Kunden/Archiv");
    QCOMPARE(DriveList()->Drive(), QString("C: [System]"));

    Open("Kunden");
    QCOMPARE(Folders()->Path(), Native("/C/Kunden"));
    QCOMPARE(Texts(*Files()), QStringList({"kunden.csv", "KUNDEN.TXT"}));
    QCOMPARE(QDir::currentPath(), top + "/C/Kunden");
}

void TstMainform::readsTheDrivesOnlyOnceTheyChanged()
{
    // Taken after init() has loaded the window, so the reads made at its start do not count.
    const int before = drives->Reads();
    Open("Archiv");
    Open("Kunden");
    QCOMPARE(drives->Reads(), before);

    // A share mounted on a folder: opening it stands the drive list on it.
    drives->Add(top + "/C/Kunden/Archiv", "N: [Netz]");
    // Archiv now lies on two drives, C: and the share mounted on the folder itself. The deeper
    // mount wins, and the changed table costs exactly one more read.
    Open("Archiv");
    QCOMPARE(DriveList()->Drive(), QString("N: [Netz]"));
    QCOMPARE(Texts(*Files()), QStringList({"alt.csv"}));
    QCOMPARE(drives->Reads(), before + 1);
}

void TstMainform::changesTheDrive()
{
    MsgBoxRecorder boxes;
    DriveList()->SetDrive("D: [Daten]");
    // Nothing was opened on D: before, so it opens at its root.
    QCOMPARE(Folders()->Path(), Native("/D"));
    QCOMPARE(Texts(*Files()), QStringList({"export.txt"}));
    QCOMPARE(QDir::currentPath(), top + "/D");

    DriveList()->SetDrive("C: [System]"); // back to the folder it had
    QCOMPARE(Folders()->Path(), Native("/C/Kunden"));
    QCOMPARE(Texts(*Files()), QStringList({"kunden.csv", "KUNDEN.TXT"}));
    QVERIFY(boxes.Calls().empty());
    QCOMPARE(form->LastDrive(), QString("C: [System]"));
}

// A stick mounted on a folder of the system drive: each drive reopens the
// folder last opened on it, the system drive the folder above the stick.
void TstMainform::aDriveReopensItsLastFolderAcrossANestedDrive()
{
    QDir().mkpath(top + "/C/mnt/stickA/Daten");
    drives->Add(top + "/C/mnt/stickA", "S: [Stick]");
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    MsgBoxRecorder boxes;

    // The row of the drive's root carries its full path, where the rows below it carry only the
    // folder's name.
    Open(Native("/C"));
    Open("mnt");
    QCOMPARE(DriveList()->Drive(), QString("C: [System]"));
    Open("stickA");
    QCOMPARE(DriveList()->Drive(), QString("S: [Stick]"));
    Open("Daten");

    // The stick's folder also lies below /C, but it was opened as part of S:. The last folder that
    // belongs to C: itself is /C/mnt, and that is where it must reopen.
    PickDrive("C: [System]");
    QCOMPARE(Folders()->Path(), Native("/C/mnt"));
    QCOMPARE(Files()->Path(), Native("/C/mnt"));
    QCOMPARE(QDir::currentPath(), top + "/C/mnt");
    PickDrive("S: [Stick]");
    QCOMPARE(Folders()->Path(), Native("/C/mnt/stickA/Daten"));
    // A second change back shows that visiting S: did not overwrite what was remembered for C:.
    PickDrive("C: [System]");
    QCOMPARE(Folders()->Path(), Native("/C/mnt"));
    QVERIFY(boxes.Calls().empty());
}

// E: does not answer. Each answer to its message is given in turn; a Retry
// with `reachable` set finds the medium in.
void TstMainform::anUnreachableDriveIsReportedUntilRetryOrCancel_data()
{
    // One answer for each message expected, so the length of the list is also the number of
    // messages: {retry, cancel} stands for two.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("reachable");
    // Goes to D: and into Export before E: is tried, so that the drive at start and the drive just
    // before differ.
    QTest::addColumn<bool>("viaD");
    // This column and the next two hold what the window must show once the last message is
    // answered.
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    const int retry = platform::AnswerRetry;
    const int cancel = platform::AnswerCancel;
    const QStringList kunden{"kunden.csv", "KUNDEN.TXT"};
    QTest::newRow("Retry while still unreachable, then Cancel")
        << QList<int>{retry, cancel} << false << false << "C: [System]"
        << "/C/Kunden" << kunden;
    QTest::newRow("Retry once reachable") << QList<int>{retry} << true << false << "E:"
                                          << "/E" << QStringList{"stick.csv"};
    // The fallback is the drive at start, not D:, the drive just before.
    QTest::newRow("Cancel after another drive")
        << QList<int>{cancel} << false << true << "C: [System]"
        << "/C/Kunden" << kunden;
}

void TstMainform::anUnreachableDriveIsReportedUntilRetryOrCancel()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, reachable);
    QFETCH(bool, viaD);
    QFETCH(QString, drive);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    if (viaD) {
        DriveList()->SetDrive("D: [Daten]");
        Open("Export");
        QCOMPARE(Folders()->Path(), Native("/D/Export"));
    }

    QStringList shown;
    // A plain answerer instead of the recorder, because it must also change the drive table
    // between two attempts.
    const auto previous =
        platform::SetMsgBoxAnswerer([&](const QString& text, int style, const QString& title) {
            shown << QStringLiteral("%1|%2|%3").arg(text).arg(style).arg(title);
            // The message was appended just above, so size() - 1 is its index: 0 for the first.
            // Past the end of the list the answer is Cancel, so a message too many ends the asking
            // and then fails the count below instead of looping for ever.
            const int answer = answers.value(shown.size() - 1, platform::AnswerCancel);
            if (answer == platform::AnswerRetry && reachable)
                drives->SetReachable("E:", true); // the medium is in now
            return answer;
        });
    // Returns only after the last message is answered, so the answerer can be taken away right
    // after it.
    DriveList()->SetDrive("E:");
    platform::SetMsgBoxAnswerer(previous);

    const QString box =
        QStringLiteral("%1|%2|Zeichenfluss").arg("E:" + kUnreachable).arg(kRetryCancelStop);
    // A list of answers.size() equal strings checks number, text, style and title at once. For
    // {retry, cancel} that is "E: ist nicht erreichbar|21|Zeichenfluss" twice.
    QCOMPARE(shown, QStringList(answers.size(), box));
    QCOMPARE(DriveList()->Drive(), drive);
    QCOMPARE(Folders()->Path(), Native(folder));
    QCOMPARE(Texts(*Files()), files);
}

void TstMainform::otherFailuresAreReportedAndFallBack()
{
#ifdef _WIN32
    QSKIP("Windows refuses to delete a program's current folder, so it cannot vanish under the "
          "window there");
#endif
    MsgBoxRecorder boxes;
    DriveList()->SetDrive("D: [Daten]");
    Open("Export");
    // Export is the current folder of the process at this moment. POSIX systems allow a folder in
    // use to be removed, so the window is left standing on a path that no longer exists.
    QVERIFY(QDir(top + "/D/Export").removeRecursively()); // the files' folder goes

    DriveList()->SetDrive("C: [System]");
    QCOMPARE(boxes.Calls().size(), std::size_t(1));
    QCOMPARE(boxes.Calls()[0].text, QString("Unerwarteter Fehler 76 : Pfad nicht gefunden"));
    // QCOMPARE wants the same type on both sides; the recorded style is an int, the constant an
    // enumerator.
    QCOMPARE(boxes.Calls()[0].style, int(platform::StyleOKOnly));
    QCOMPARE(DriveList()->Drive(), QString("C: [System]"));
    QCOMPARE(Folders()->Path(), Native("/C/Kunden"));
    QCOMPARE(Texts(*Files()), QStringList({"kunden.csv", "KUNDEN.TXT"}));
}

void TstMainform::aFolderThatCannotBeEnteredKeepsTheFiles()
{
#ifdef _WIN32
    QSKIP("needs POSIX permissions");
#else
    const QString locked = top + "/C/Kunden/Gesperrt";
    QDir().mkpath(locked);
    Touch(locked + "/geheim.csv");
    // The path is the one already open; setting it again makes the list read its subfolders anew.
    // Without that, Open() would not find Gesperrt. It must happen before the folder is locked.
    Folders()->SetPath(top + "/C/Kunden"); // read the new subfolder
    ::chmod(locked.toLocal8Bit().constData(), 0);

    ::chmod(top.toLocal8Bit().constData(), 0755); // open to others on the way
    MsgBoxRecorder boxes;
    {
        // The lower rights last only for this block. They must end before the folder's mode is set
        // back, which in turn lets cleanup() delete its contents.
        const testfiles::Unprivileged asUser; // root would enter it all the same
        Open("Gesperrt");
    }
    ::chmod(locked.toLocal8Bit().constData(), 0755);

    // A folder that cannot be entered is no error to the user: the folder list moves onto it
    // without a message, while the file list and the current folder stay where they were.
    QVERIFY(boxes.Calls().empty());
    QCOMPARE(Folders()->Path(), QDir::toNativeSeparators(locked));
    QCOMPARE(Files()->Path(), Native("/C/Kunden"));
    QCOMPARE(Texts(*Files()), QStringList({"kunden.csv", "KUNDEN.TXT"}));
    QCOMPARE(QDir::currentPath(), top + "/C/Kunden");
#endif
}

void TstMainform::convertsTheSelectedFile()
{
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    MsgBoxRecorder boxes;
    SelectFile("kunden.csv");
    QTest::mouseClick(Control<QPushButton>("cmdConverttoUTF8"), Qt::LeftButton);

    QCOMPARE(boxes.Calls().size(), std::size_t(1));
    // Only the end is compared: the message must close with the full path of the new file, whose
    // name is the old one with "-utf8" before the extension.
    QVERIFY(boxes.Calls()[0].text.endsWith(QDir::toNativeSeparators(top + "/C/Kunden") +
                                           QDir::separator() + "kunden-utf8.csv"));
    QFile target(top + "/C/Kunden/kunden-utf8.csv");
    QVERIFY(target.open(QIODevice::ReadOnly));
    // The literal is split because a hex escape takes in all hex digits that follow: "\x9Fe" would
    // be read as one character that does not fit a byte.
    QCOMPARE(target.readAll(), QByteArray("Stra\xC3\x9F"
                                          "e\r\n")); // ß as UTF-8
}

void TstMainform::aNewTargetAppearsOnlyWhenTheListIsFilledAgain()
{
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    MsgBoxRecorder boxes;
    SelectFile("KUNDEN.TXT");
    QTest::mouseClick(Control<QPushButton>("cmdConverttoUTF8"), Qt::LeftButton);
    // The extension comes out in lower case: KUNDEN.TXT becomes KUNDEN-utf8.txt.
    QVERIFY(QFile::exists(top + "/C/Kunden/KUNDEN-utf8.txt"));
    QCOMPARE(Texts(*Files()), QStringList({"kunden.csv", "KUNDEN.TXT"}));
    QCOMPARE(Files()->ListIndex(), 1); // the selection stays too

    Open("Archiv");
    Open("Kunden");
    // Leaving the folder and coming back fills the list anew. The order ignores case: at the
    // seventh character "-" sorts before ".", and then "csv" before "txt".
    QCOMPARE(Texts(*Files()), QStringList({"KUNDEN-utf8.txt", "kunden.csv", "KUNDEN.TXT"}));
}

void TstMainform::doubleClickingAFileStartsNothing()
{
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    MsgBoxRecorder boxes;
    QListWidgetItem* item = Files()->item(0);
    QTest::mouseDClick(Files()->viewport(), Qt::LeftButton, {},
                       Files()->visualItemRect(item).center());
    QCOMPARE(Files()->ListIndex(), 0);
    QVERIFY(boxes.Calls().empty());
    // The three files from init(), notiz.doc among them, since this listing has no name filter. A
    // fourth would mean that the double click had started a conversion.
    QCOMPARE(QDir(top + "/C/Kunden").entryList(QDir::Files).size(), 3);
}

void TstMainform::exitUnloadsTheWindow()
{
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // A QPointer turns null when its object is destroyed, so it can tell an unloaded window from a
    // deleted one; the plain pointer in form cannot.
    QPointer<Mainform> watch(form);
    QTest::mouseClick(Control<QPushButton>("cmdExit"), Qt::LeftButton);
    // Unloaded as soon as the click returns; the object itself need only be gone after the
    // deferred deletes below.
    QVERIFY(!Forms<Mainform>::IsLoaded());
    QCOMPARE(endCalls, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch.isNull());
}

void TstMainform::resizingMovesNothing()
{
    form->ShowModeless();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->size(), QSize(678, 605));
    QVERIFY(form->maximumWidth() > 678 && form->maximumHeight() > 605); // resizable

    // Direct children only: the inner parts of the lists, such as viewports and scroll bars, are
    // not compared.
    QList<QWidget*> controls = form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (QWidget* control : controls)
        before << control->geometry();
    form->resize(1000, 800);
    // Lets the pending resize and layout events run, so that a control that moves late is noticed
    // too.
    QTest::qWait(20);
    form->showMaximized();
    QTest::qWait(20);
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), before[i]);
}

void TstMainform::layout_data()
{
    QTest::addColumn<QString>("name");
    // Position and size in twips, 1440 to the inch. At 96 dpi 15 twips make a pixel, so lstFiles
    // at {4680, 1920, 5055, 4770} is at 312, 128 and 337 by 318 pixels.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points"); // 0: the window's default font

    // Names the data row after the control, so that a failure says which one is out of place.
    auto row = [](const char* name, QRect twips, const QString& text, double points) {
        QTest::newRow(name) << QString(name) << twips << text << points;
    };
    row("lstFiles", {4680, 1920, 5055, 4770}, {}, 0);
    row("lstDrives", {360, 1920, 4215, 315}, {}, 0);
    row("lstFolders", {360, 2205, 4215, 4590}, {}, 0);
    row("cmdExit", {6960, 8640, 2775, 375}, "Programm beenden", 0);
    row("cmdConverttoUTF8", {6960, 6960, 2775, 375}, "ISO-8859-1(5) in UTF-8 umwandeln", 0);
    row("help", {6960, 7800, 2775, 375}, "Information und Hilfe", 0);
    row("Label3", {360, 120, 9375, 615},
        "Bitte stellen Sie sicher, dass Ihre Daten vor der Umwandlung den Anforderungen "
        "entsprechen, die über das benötigte CSV Dateiformat im CRM Handbuch beschrieben "
        "worden sind.",
        9.75);
    row("Label1", {360, 960, 9375, 255},
        "Hier werden Ihnen nur Dateien mit den Dateiendungen \"csv\" und \"txt\" angezeigt.", 8.25);
    row("Label2", {360, 1320, 9375, 495},
        "Wählen Sie die Datei aus, die Sie in das CRM importieren wollen und klicken Sie auf den "
        "Button zur Umwandlung.",
        8.25);
    row("Label6", {360, 6840, 6495, 855},
        "Mit der Umwandlung wird eine neue Datei mit den umgewandelten Daten erzeugt und in das "
        "selbe Verzeichnis wie Ihre Originaldaten geschrieben. In dieser Datei wird der "
        "existierende Dateinamen um den Ausdruck \"-utf8\" erweitert.",
        8.25);
    row("Label4", {360, 7740, 6495, 420},
        "Diese Programm wandelt Ihre in das CRM System zu importierenden Daten in das benötigte "
        "UTF-8 Dateiformat um. ",
        8.25);
    // The empty text makes layout() look only for the maker's name in this label instead of
    // comparing the whole line.
    row("Label5", {360, 8730, 6495, 255}, {}, 8.25);
}

void TstMainform::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(double, points);

    // Asked for as a plain QWidget, since the rows cover several types; the casts below then
    // choose the checks. The temporary byte array lives until the end of this statement, which is
    // as long as Control() needs the name.
    QWidget* control = Control<QWidget>(name.toLatin1().constData());
    form->ShowModeless(); // on screen, for the place that accessibility reports
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(control->geometry(),
             platform::TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QVERIFY(control->isVisibleTo(form));
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (text.isEmpty())
            QVERIFY(label->text().contains("Talvena")); // the maker's copyright line
        else
            QCOMPARE(label->text(), text);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(label->font().pointSizeF(), points);
        QCOMPARE(label->font().families().value(0), QString("Verdana"));
        QVERIFY(!label->font().bold());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        const QColor background = label->palette().color(QPalette::Window);
        QCOMPARE(background,
                 platform::SystemColor(name == "Label4" ? platform::ColorHighlightText
                                                        : platform::ColorInactiveBorder));
        QVERIFY(label->autoFillBackground());
        const QColor ink = label->palette().color(QPalette::WindowText);
        if (name == "Label3")
            QCOMPARE(ink, QColor(255, 0, 0));
        else
            QCOMPARE(ink, form->palette().color(QPalette::WindowText));
    } else {
        // Lists and buttons take over the window's font, so their 0 in the points column is never
        // compared.
        QCOMPARE(control->font(), form->font());
    }
    if (name == "cmdConverttoUTF8")
        QCOMPARE(control->toolTip(), QString("Starte Umwandlung"));

    // Screen readers and UI automation see it with its role, text and place.
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(control);
    QVERIFY(seen != nullptr);
    // Decided by the name: "cmd..." and help are buttons, "Label..." is static text, lstDrives is
    // a combo box. What is left, lstFiles and lstFolders, must be a list.
    const QAccessible::Role role = name.startsWith("cmd") || name == "help" ? QAccessible::Button
                                   : name.startsWith("Label") ? QAccessible::StaticText
                                   : name == "lstDrives"      ? QAccessible::ComboBox
                                                              : QAccessible::List;
    QCOMPARE(seen->role(), role);
    // The lists have no caption of their own, so this fails for them unless a name is set for
    // accessibility.
    QVERIFY(!seen->text(QAccessible::Name).isEmpty());
    // Accessibility gives places in screen coordinates, while geometry() is relative to the
    // parent, hence mapToGlobal().
    QCOMPARE(seen->rect(), QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
}

void TstMainform::focusOrder()
{
    QCOMPARE(form->windowTitle(), QString("Quellmark Zeichenfluss"));
    QCOMPARE(Files()->Pattern(), QString("*.csv;*.txt"));
    QCOMPARE(Files()->selectionMode(), QAbstractItemView::SingleSelection);

    auto* line = Control<QFrame>("Line1");
    QCOMPARE(line->frameShape(), QFrame::HLine);
    // A QRect made from two points includes both corners, so the line is 633 pixels wide (656 - 24
    // + 1) and 1 high.
    QCOMPARE(line->geometry(), QRect(QPoint(24, 48), QPoint(656, 48)));

    // Tab goes through the six controls in this order, and round again.
    const QStringList order = {"lstFiles",         "lstDrives", "lstFolders", "cmdExit",
                               "cmdConverttoUTF8", "help",      "lstFiles"};
    QWidget* at = Files();
    // Starts at 1 because the walk already stands on order[0]. The seventh entry repeats the
    // first, so the last of the six steps proves that the chain closes.
    for (int i = 1; i < order.size(); ++i) {
        // The focus chain links widgets that Tab never stops at, such as labels and the inner
        // parts of the lists. These are passed over by focus policy or because their parent is not
        // the window itself.
        do
            at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) || at->parentWidget() != form);
        QCOMPARE(at->objectName(), order[i]);
    }

    // No default and no cancel button: Enter and Esc press nothing.
    for (auto* button : form->findChildren<QPushButton*>()) {
        // Both are needed: in a dialog, a button with autoDefault becomes the default one as soon
        // as it has the focus, even if isDefault() is false now.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

// The test class is declared in this source file, so the code that moc generates for it has to be
// included here as well; without it the program does not link.
QTEST_MAIN(TstMainform)
#include "tst_mainform.moc"
