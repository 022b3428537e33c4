// The drive, folder and file lists on real folders, with a drive table of
// the test's own.

#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/chooser/drives.h"
#include "platform/chooser/filelistbox.h"
#include "platform/chooser/mounttable.h"
#include "platform/files/error.h"
#include "testdrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using platform::DirListBox;
using platform::DriveListBox;
using platform::FileListBox;
using testdrives::TestDrives;
using testdrives::Texts;
using testdrives::Touch;

namespace {

// The number of the platform::Error that `statement` throws, 0 for none.
template <class F> int ErrorOf(F&& statement)
{
    // Only platform::Error is caught. Any other exception passes through and fails the running
    // test, so it can't be mistaken for 0.
    try {
        statement();
    } catch (const platform::Error& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

// Each test works in a fresh temporary tree with its own drive table, and the process stands in
// C/Kunden. Tests that build a DirListBox or DriveListBox without setting a path or drive rely on
// that current folder.
class TstChooser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // files that another row has made. A QVERIFY that fails here keeps the test function from
    // running.
    void init()
    {
        QVERIFY(dir.isValid());
        // The tests compare paths as strings, so the top is brought to one spelling before
        // anything is built from it.
        top = QDir::cleanPath(dir.path());
        // Remembered before the folder is changed below, so that cleanup() has somewhere to return
        // to outside the temporary tree.
        start = QDir::currentPath();
        drives = std::make_unique<TestDrives>();
        testdrives::AddDrivesCDE(*drives, top);
        QDir().mkpath(top + "/C/Kunden/2024");
        QDir().mkpath(top + "/C/Kunden/Archiv");
        // Must come after the mkpath calls, since the process can only enter a folder that exists.
        QVERIFY(QDir::setCurrent(top + "/C/Kunden"));
    }
    // Runs after the test function has returned, so widgets that were local to the test are gone
    // before the drive table is.
    void cleanup()
    {
        // The process leaves the tree first, because Windows won't remove a folder that is a
        // process's current one.
        QDir::setCurrent(start);
        drives.reset();
        // Assigning a new QTemporaryDir makes the next folder at once, which the following init()
        // then finds valid.
        dir.remove(), dir = {};
    }

    void fileListMatchesItsPatternInAnyCase();
    void fileListSortsAsAFileManager_data();
    void fileListSortsAsAFileManager();
    void fileListSelectsNothingUntilTheUser();
    void fileListRefillsOnEverySetting();
    void listsSelectByKeys_data();
    void listsSelectByKeys();
    void fileListRefusesAMissingFolder();
    void fileListLeavesOutNamesItCannotOpenAgain();
    void longNamesShowWholeAsTooltips_data();
    void longNamesShowWholeAsTooltips();

    void folderListShowsThePathAndTheSubfolders();
    void folderListGoesDownAndUpByEnter();
    void folderListMarksItsFolderAlsoWithoutTheFocus();
    void folderListNotifiesOnlyOnAChange();
    void folderListOpensADrivesCurrentFolder();
    void folderListRefusesAnUnreachableDrive();
    void folderListRefusesAMissingFolder();
    void listsTakeALinkForWhatItLeadsTo();
    void listsReadAFolderPastTheClassicPathLimit();

    void driveListStandsOnTheDriveOfTheCurrentFolder();
    void driveListTakesTextOrRoot_data();
    void driveListTakesTextOrRoot();
    void driveListNotifiesOnlyOnAChange();
    void driveListRefusesAnUnknownDrive();
    void driveListReadsTheDrivesAfreshWhenItDropsDown();

    void driveOfAFolderIsTheLongestRootHoldingIt();
    void eachDriveRemembersItsCurrentFolder();
    void drivesAreReadOnlyWhenTheyChangeOrTheListDropsDown();

    void mountTableOffersWhatAUserWouldPick_data();
    void mountTableOffersWhatAUserWouldPick();

private:
    // The first folder is made with the test object, the later ones by cleanup().
    QTemporaryDir dir;
    QString top;
    QString start;
    // Held by pointer so that each test gets a new table, with its read count and reachable drives
    // back at the start.
    std::unique_ptr<TestDrives> drives;
};

// Three of the seven files are expected. "kunden.csv1" shows that a pattern must match to the end
// of the name, "csv" that the dot counts, and ".versteckt.csv" that a name with a leading dot
// stays out although "*.csv" would fit it.
void TstChooser::fileListMatchesItsPatternInAnyCase()
{
    const QString folder = top + "/C/Kunden";
    for (const char* name : {"kunden.csv", "KUNDEN.TXT", "Export.Csv", "notiz.doc", "kunden.csv1",
                             "csv", ".versteckt.csv"})
        Touch(folder + "/" + name);
    QDir().mkpath(folder + "/ordner.csv"); // a folder is no file

    FileListBox list;
    list.SetPattern("*.csv;*.txt");
    list.SetPath(folder);
    QCOMPARE(Texts(list), QStringList({"Export.Csv", "kunden.csv", "KUNDEN.TXT"}));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(folder));
}

// One order on every system, whatever collation the system has.
void TstChooser::fileListSortsAsAFileManager_data()
{
    QTest::addColumn<QStringList>("sorted");
    // Plain character codes would put every capital first, with "C.csv" before "b.txt".
    // "kunden.csv" comes before "KUNDEN.TXT" because c sorts before t once case is ignored.
    QTest::newRow("letter case aside")
        << QStringList({"A.txt", "b.txt", "C.csv", "kunden.csv", "KUNDEN.TXT"});
    // The digits compare as 1, 2, 7, 10, 100, and the leading zero of "liste07" doesn't count. As
    // plain text, "liste10" would come before "Liste2".
    QTest::newRow("numbers by value")
        << QStringList({"liste1.csv", "Liste2.csv", "liste07.csv", "liste10.csv", "liste100.csv"});
    // "Müller" follows "Muller" directly and still precedes "Mylius", so ü ranks with u and not
    // after z. "Straße" ranks as "Strasse" does and therefore before "Strauch", as s sorts before
    // u.
    QTest::newRow("umlauts beside their base letters")
        << QStringList({"Mueller.csv", "Muller.csv", "Müller.csv", "Mylius.csv", "Obst.csv",
                        "Ofen.csv", "Öl.csv", "Strasse.csv", "Straße.csv", "Strauch.csv"});
    // The names part right after "kunden", where the order is hyphen, dot, underscore. An order
    // that skipped punctuation would compare the letters behind it and put "kunden_alt" first.
    QTest::newRow("punctuation counts")
        << QStringList({"KUNDEN-utf8.txt", "kunden.csv", "KUNDEN.TXT", "kunden_alt.csv"});
#ifndef _WIN32
    // Where the file system tells them apart.
    QTest::newRow("one order for names that sort alike")
        << QStringList({"A.csv", "a.csv", "Ä.csv", "ä.csv"});
#endif
}

void TstChooser::fileListSortsAsAFileManager()
{
    QFETCH(QStringList, sorted);
    const QString folder = top + "/C/Kunden";
    QStringList shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    // Reversed and then rotated by one, five names 1 2 3 4 5 are created as 4 3 2 1 5. The files
    // thus come into being neither in sorted nor in exactly reversed order, and a list that kept
    // the order of creation would fail.
    std::rotate(shuffled.begin(), shuffled.begin() + 1, shuffled.end());
    for (const QString& name : shuffled)
        Touch(folder + "/" + name);
    FileListBox list;
    list.SetPattern("*.csv;*.txt");
    list.SetPath(folder);
    QCOMPARE(Texts(list), sorted);
}

void TstChooser::fileListSelectsNothingUntilTheUser()
{
    const QString folder = top + "/C/Kunden";
    Touch(folder + "/a.csv");
    Touch(folder + "/b.csv");
    QWidget window;
    // The window owns the list and deletes it when it goes out of scope, so the test must not
    // delete it.
    auto* list = new FileListBox(&window);
    list->SetPattern("*.csv");
    list->SetPath(folder);
    list->resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    list->setFocus();
    // Focus may arrive only through the event loop, so this waits for it and doesn't check once.
    QTRY_VERIFY(list->hasFocus());
    QCOMPARE(list->ListIndex(), -1); // focus makes a row current, not selected
    QCOMPARE(list->FileName(), QString());

    // An item view takes its mouse events on the viewport, and visualItemRect() is in the
    // viewport's coordinates, so the click is sent there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->ListIndex(), 1);
    QCOMPARE(list->FileName(), QString("b.csv"));

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->ListIndex(), 0); // one entry at a time
    QCOMPARE(list->selectedItems().size(), 1);
}

// The file list holds a.csv to e.csv; the folder list, standing on Kunden,
// the drive's top, Kunden, 2024 and Archiv. "frame" is the entry the focus
// frame stands on, "selected" the one selected before the key (-1: none).
void TstChooser::listsSelectByKeys_data()
{
    QTest::addColumn<bool>("fileList");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    struct Row {
        const char* name;
        int frame, selected, key, expected;
    };
    const Row rows[] = {
        {"nothing selected, Down: the first", 0, -1, Qt::Key_Down, 0},
        {"nothing selected, Home: the first", 0, -1, Qt::Key_Home, 0},
        {"nothing selected, Up: the framed one", 0, -1, Qt::Key_Up, 0},
        {"nothing selected, End: the framed one", 0, -1, Qt::Key_End, 0},
        {"nothing selected, Page Down: the framed one", 0, -1, Qt::Key_PageDown, 0},
        {"nothing selected, frame on the third, Down: the third", 2, -1, Qt::Key_Down, 2},
        {"nothing selected, frame on the third, Up: the third", 2, -1, Qt::Key_Up, 2},
        {"nothing selected, frame on the third, Home: the first", 2, -1, Qt::Key_Home, 0},
        {"second selected, Down: the third", 1, 1, Qt::Key_Down, 2},
        {"second selected, Up: the first", 1, 1, Qt::Key_Up, 0},
        {"second selected, Home: the first", 1, 1, Qt::Key_Home, 0},
        {"second selected, End: the last", 1, 1, Qt::Key_End, 3},
        {"second selected, Page Down: the last", 1, 1, Qt::Key_PageDown, 3},
        {"first selected, Up: stays", 0, 0, Qt::Key_Up, 0},
    };
    // Both lists hold four entries, so the same indices serve for each, and the 14 rows make 28
    // tests.
    for (const bool fileList : {true, false}) {
        for (const Row& row : rows) {
            QTest::addRow("%s list, %s", fileList ? "file" : "folder", row.name)
                << fileList << row.frame << row.selected << row.key << row.expected;
        }
    }
}

void TstChooser::listsSelectByKeys()
{
    QFETCH(bool, fileList);
    QFETCH(int, frame);
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, expected);

    const QString folder = top + "/C/Kunden";
    // Four files, to match the four entries of the folder list. The expected index 3 for End and
    // Page Down depends on this number.
    for (const char* name : {"a.csv", "b.csv", "c.csv", "d.csv"})
        Touch(folder + "/" + name);
    QWidget window;
    QListWidget* list = nullptr;
    if (fileList) {
        auto* files = new FileListBox(&window);
        files->SetPattern("*.csv");
        files->SetPath(folder);
        list = files;
    } else {
        // Needs no path, as it starts on the process's current folder, which init() has set to
        // Kunden.
        list = new DirListBox(&window);
    }
    QCOMPARE(list->count(), 4);
    list->resize(300, 400); // every entry on one page
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    // The folder list starts with its own folder marked, so the selection is cleared before the
    // state of the row is set up.
    list->clearSelection();
    const QModelIndex framed = list->model()->index(frame, 0);
    // NoUpdate moves the focus frame and leaves the selection alone. This is the state in which a
    // list has a current row but nothing selected.
    list->selectionModel()->setCurrentIndex(framed, QItemSelectionModel::NoUpdate);
    // Unlike the call above, setCurrentRow() also selects the row.
    if (selected >= 0)
        list->setCurrentRow(selected);
    // Checks the starting state, so that a failure further down is the key's doing and not the
    // setup's.
    QCOMPARE(list->selectionModel()->hasSelection(), selected >= 0);

    QTest::keyClick(list, static_cast<Qt::Key>(key));
    const QList<QListWidgetItem*> now = list->selectedItems();
    QCOMPARE(now.size(), 1);
    QCOMPARE(list->row(now.first()), expected);
    QCOMPARE(list->currentRow(), expected);
    // The cast gives null for the folder list, so ListIndex() is checked for the file list only.
    if (auto* files = qobject_cast<FileListBox*>(list))
        QCOMPARE(files->ListIndex(), expected);
}

// The list doesn't watch its folder. Setting a path reads the folder again even if the path is the
// same, and the selection is dropped, as the old index might now mean another file.
void TstChooser::fileListRefillsOnEverySetting()
{
    const QString folder = top + "/C/Kunden";
    Touch(folder + "/a.csv");
    FileListBox list;
    list.SetPattern("*.csv");
    list.SetPath(folder);
    list.setCurrentRow(0);
    QCOMPARE(list.ListIndex(), 0);

    Touch(folder + "/b.csv");
    QCOMPARE(list.count(), 1); // not before it is set again
    list.SetPath(folder);
    QCOMPARE(Texts(list), QStringList({"a.csv", "b.csv"}));
    QCOMPARE(list.ListIndex(), -1);
}

// A refused path throws and leaves the list as it was, with the old path and the old entries, so a
// caller can catch the error and carry on.
void TstChooser::fileListRefusesAMissingFolder()
{
    const QString folder = top + "/C/Kunden";
    Touch(folder + "/a.csv");
    FileListBox list;
    list.SetPattern("*.csv");
    list.SetPath(folder);
    QCOMPARE(ErrorOf([&] { list.SetPath(top + "/C/fehlt"); }), int(platform::errPathNotFound));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(folder));
    QCOMPARE(Texts(list), QStringList({"a.csv"}));
}

void TstChooser::fileListLeavesOutNamesItCannotOpenAgain()
{
#ifdef _WIN32
    QSKIP("Windows names are always text");
#else
    // "M\xFCller.csv": ü in Windows-1252, which is no UTF-8.
    const std::string folder = (top + "/C/Kunden").toStdString();
    // The byte FC can't stand alone in UTF-8, so the name has no faithful QString form. It is
    // therefore written through the standard library with its raw bytes.
    std::ofstream(folder + "/M\xFCller.csv") << "x";
    std::ofstream(folder + "/M\xC3\xBCller.csv") << "x"; // Müller.csv in UTF-8
    FileListBox list;
    list.SetPattern("*.csv");
    list.SetPath(top + "/C/Kunden");
    // Only the UTF-8 name is expected. The other one would turn into a text that no longer leads
    // back to its file.
    QCOMPARE(Texts(list), QStringList({QString::fromUtf8("Müller.csv")}));
    std::filesystem::remove(folder + "/M\xFCller.csv"); // Qt could not name it to remove it
#endif
}

void TstChooser::longNamesShowWholeAsTooltips_data()
{
    QTest::addColumn<bool>("folders"); // the folder list, else the file list
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tip");

    const QString longName =
        QStringLiteral("Kundenliste Vertrieb Nord und Süd mit allen Ansprechpartnern 2024");
    QTest::newRow("file list, long name") << false << longName + ".csv" << true;
    QTest::newRow("file list, short name") << false << "a.csv" << false;
    QTest::newRow("folder list, long subfolder") << true << longName << true;
    QTest::newRow("folder list, short subfolder") << true << "2024" << false;
    QTest::newRow("folder list, short folder on the way") << true << "Kunden" << false;
}

// A tooltip is due only where the name doesn't fit into the row, and then it holds the whole name.
void TstChooser::longNamesShowWholeAsTooltips()
{
    QFETCH(bool, folders);
    QFETCH(QString, name);
    QFETCH(bool, tip);

    if (folders)
        QDir().mkpath(top + "/C/Kunden/" + name);
    else
        Touch(top + "/C/Kunden/" + name);
    QWidget window;
    window.resize(400, 300);
    QListWidget* list = nullptr;
    if (folders) {
        list = new DirListBox(&window);
    } else {
        auto* files = new FileListBox(&window);
        files->SetPattern("*.csv");
        files->SetPath(top + "/C/Kunden");
        list = files;
    }
    list->setGeometry(10, 10, 180, 200); // narrower than the long name
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A tip left from an earlier row would make the visibility check below pass or fail for the
    // wrong reason.
    QToolTip::hideText();

    // value(0) gives null on an empty result, where first() would be undefined, so a missing entry
    // is reported as a failed check.
    QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY(item != nullptr);
    const QPoint at = list->visualItemRect(item).center();
    // The event is sent directly, with no wait for the hover delay. It needs the spot twice: in
    // the viewport's coordinates to find the row, and in the screen's to place the tip.
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    QCOMPARE(QToolTip::isVisible(), tip);
    if (tip)
        QCOMPARE(QToolTip::text(), name);
    QToolTip::hideText();
}

// The list runs from the drive's top down to the current folder and then on to its subfolders. The
// current item is the folder itself, not the last row.
void TstChooser::folderListShowsThePathAndTheSubfolders()
{
    DirListBox list;
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    const QStringList texts = Texts(list);
    QCOMPARE(texts.mid(texts.size() - 3), QStringList({"Kunden", "2024", "Archiv"}));
    QCOMPARE(texts.first(), QDir::toNativeSeparators(top + "/C")); // the drive's top
    QCOMPARE(list.currentItem()->text(), QString("Kunden"));
}

void TstChooser::listsReadAFolderPastTheClassicPathLimit()
{
    // Over 300 characters, where Windows' classic calls stop at 260: each
    // list shows the folder's own entries, not those of the current folder.
    QString folder = top + "/C/Kunden";
    // Each level adds about 39 characters, so the path passes 300 after a few rounds while every
    // single name stays short. Only the length of the whole path is being tested.
    for (int level = 1; QDir::toNativeSeparators(folder).size() <= 300; ++level)
        folder += QString("/Ablage der Jahre 2020 bis 2024, Teil %1").arg(level);
    QVERIFY(QDir().mkpath(folder + "/Unterordner"));
    Touch(folder + "/kunden.csv");
    // A bait in the current folder: it would show up if the long path failed and the current
    // folder were read in its place.
    Touch(top + "/C/Kunden/anderes.csv");

    FileListBox files;
    files.SetPattern("*.csv");
    files.SetPath(folder);
    QCOMPARE(Texts(files), QStringList({"kunden.csv"}));

    DirListBox folders;
    folders.SetPath(folder);
    QCOMPARE(folders.Path(), QDir::toNativeSeparators(folder));
    const QStringList shown = Texts(folders);
    // The last two rows are the folder itself and its only subfolder.
    QCOMPARE(shown.mid(shown.size() - 2),
             QStringList({QFileInfo(folder).fileName(), "Unterordner"}));
}

void TstChooser::listsTakeALinkForWhatItLeadsTo()
{
#ifdef _WIN32
    QSKIP("links need rights of their own on Windows");
#else
    // Several links, asked on threads of their own: each lands in the list
    // of what it leads to, one that leads nowhere in none.
    const QString kunden = top + "/C/Kunden";
    Touch(top + "/C/liste.csv");
    const std::pair<QString, QString> links[] = {
        {kunden + "/Archiv", "Ablage"},       // a folder
        {kunden + "/Ablage", "Ablage alt"},   // a link to that link
        {top + "/C/liste.csv", "export.csv"}, // a file
        {kunden + "/fehlt", "weg.csv"},       // nothing
        {kunden + "/Kreis", "Kreis"},         // itself
    };
    // The order matters for reading the table only. A symbolic link can be made before its target
    // exists, which the dead link and the link to itself rely on.
    for (const auto& [target, name] : links)
        QVERIFY(QFile::link(target, kunden + "/" + name));

    DirListBox folders;
    FileListBox files;
    files.SetPattern("*.csv");
    files.SetPath(kunden);
    const QStringList shownFolders = Texts(folders);
    const QStringList shownFiles = Texts(files);
    for (const QString name : {"Ablage", "Ablage alt"}) {
        QVERIFY2(shownFolders.contains(name), qPrintable(name));
        QVERIFY2(!shownFiles.contains(name), qPrintable(name));
    }
    // A link to a file is listed under its own name, so it is "export.csv" that meets the pattern
    // and not the target's name.
    QVERIFY(shownFiles.contains("export.csv"));
    QVERIFY(!shownFolders.contains("export.csv"));
    // "weg.csv" fits the pattern, so only its missing target keeps it out of the file list.
    // "Kreis" never resolves to anything and must end in neither list, without hanging the one
    // that asks.
    for (const QString name : {"weg.csv", "Kreis"}) {
        QVERIFY2(!shownFolders.contains(name), qPrintable(name));
        QVERIFY2(!shownFiles.contains(name), qPrintable(name));
    }
#endif
}

void TstChooser::folderListGoesDownAndUpByEnter()
{
    QWidget window;
    auto* list = new DirListBox(&window);
    list->resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(list, &DirListBox::pathChanged);

    list->setFocus();
    // Enter acts on the current item, so the test moves there first. Archiv is a subfolder here,
    // and this is the step down.
    list->setCurrentItem(list->findItems("Archiv", Qt::MatchExactly).first());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->Path(), QDir::toNativeSeparators(top + "/C/Kunden/Archiv"));

    // Looked up anew, because the rows are now those of Archiv. Kunden stands above it as a folder
    // on the way, so the same key now leads up.
    list->setCurrentItem(list->findItems("Kunden", Qt::MatchExactly).first());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    // One notice for each of the two steps.
    QCOMPARE(changes.count(), 2);
}

void TstChooser::folderListMarksItsFolderAlsoWithoutTheFocus()
{
    QWidget window;
    auto* list = new DirListBox(&window);
    auto* other = new QLineEdit(&window);
    list->setGeometry(0, 0, 300, 200);
    other->setGeometry(0, 210, 300, 24);
    // As Qt's palette on Windows has it: an unfocused selection in the
    // window's colour, next to invisible.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Window));
    list->setPalette(palette);
    window.show();
    // Waits for the window to be active, not just visible, as the palette group and the focus
    // depend on it.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Beside the current folder's name, within its marked row.
    const QRect row = list->visualItemRect(list->currentItem());
    // Four pixels in from the right edge, where the short name doesn't reach, so the pixel shows
    // the row's background and not a letter.
    const QPoint spot(row.right() - 4, row.center().y());
    const auto colourThere = [&] {
        const QImage shot = list->viewport()->grab().toImage();
        // The grabbed image is in device pixels while the spot is in logical ones. At a ratio of
        // 2, the spot (290, 10) is pixel (580, 20).
        return shot.pixelColor(spot * shot.devicePixelRatio());
    };
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    const QColor focused = colourThere();
    // Makes sure the row is marked at all. Without this, two unmarked rows would agree in colour
    // and the comparison below would pass.
    QVERIFY(focused != list->palette().color(QPalette::Base));

    other->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    // Styles may shade a focused row a little.
    const QColor unfocused = colourThere();
    // The largest difference in any one channel counts. If red, green and blue differ by 2, 5 and
    // 0, the result is 5, which is within the 8 allowed.
    const int apart = std::max({std::abs(unfocused.red() - focused.red()),
                                std::abs(unfocused.green() - focused.green()),
                                std::abs(unfocused.blue() - focused.blue())});
    QVERIFY2(apart <= 8, qPrintable(unfocused.name() + " instead of " + focused.name()));
}

void TstChooser::folderListNotifiesOnlyOnAChange()
{
    DirListBox list;
    QSignalSpy changes(&list, &DirListBox::pathChanged);
    list.SetPath(top + "/C/Kunden");
    QCOMPARE(changes.count(), 0);
    list.SetPath(top + "/C/Kunden/2024");
    QCOMPARE(changes.count(), 1);
}

// Given a drive's text, the list opens that drive's current folder and not its top. The two agree
// only for a drive on which no folder has been visited.
void TstChooser::folderListOpensADrivesCurrentFolder()
{
    DirListBox list;
    list.SetPath("D: [Daten]");
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/D")); // never visited: its top
    list.SetPath("C: [System]");
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
}

void TstChooser::folderListRefusesAnUnreachableDrive()
{
    DirListBox list;
    QSignalSpy changes(&list, &DirListBox::pathChanged);
    // The error comes before anything changes: the path stays and no notice is sent.
    QCOMPARE(ErrorOf([&] { list.SetPath("E:"); }), int(platform::errDeviceUnavailable));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    QCOMPARE(changes.count(), 0);

    drives->SetReachable("E:", true);
    list.SetPath("E:");
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/E"));

    // A drive that has gone since it was listed is unreachable too, though
    // its folder is still there.
    drives->Remove("E:");
    // Moves off E: first, so that the refused call below has a different path to preserve.
    list.SetPath(top + "/C");
    QCOMPARE(ErrorOf([&] { list.SetPath("E:"); }), int(platform::errDeviceUnavailable));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C"));
}

void TstChooser::folderListRefusesAMissingFolder()
{
    DirListBox list;
    QCOMPARE(ErrorOf([&] { list.SetPath(top + "/C/fehlt"); }), int(platform::errPathNotFound));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));

    // A subfolder that has gone since the list was read: the list is read again.
    QVERIFY(QDir(top + "/C/Kunden/2024").removeRecursively());
    // Emits the view's own signal, as a double click or Enter would. Here the list deals with the
    // missing folder itself, whereas SetPath() throws to its caller: it keeps its path and drops
    // the stale row.
    emit list.itemActivated(list.findItems("2024", Qt::MatchExactly).first());
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    QVERIFY(list.findItems("2024", Qt::MatchExactly).isEmpty());
}

void TstChooser::driveListStandsOnTheDriveOfTheCurrentFolder()
{
    DriveListBox list;
    QCOMPARE(list.Drive(), QString("C: [System]"));
    // The unreachable E: is counted too, as the list offers every drive of the table.
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.currentText(), QString("C: [System]"));
}

void TstChooser::driveListTakesTextOrRoot_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("text") << "D: [Daten]";
    QTest::newRow("root") << "/D";
    QTest::newRow("root with separator") << "/D/";
}

void TstChooser::driveListTakesTextOrRoot()
{
    QFETCH(QString, given);
    // The data rows are filled before init() has set up the folder for the test, so roots are
    // given relative to it and completed here.
    if (given.startsWith('/'))
        given = top + given;
    DriveListBox list;
    list.SetDrive(given);
    QCOMPARE(list.Drive(), QString("D: [Daten]"));
    QCOMPARE(list.currentText(), QString("D: [Daten]"));
}

void TstChooser::driveListNotifiesOnlyOnAChange()
{
    DriveListBox list;
    QSignalSpy changes(&list, &DriveListBox::driveChanged);
    list.SetDrive("C: [System]");
    QCOMPARE(changes.count(), 0);
    list.SetDrive("E:"); // unreachable drives can be chosen
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.Drive(), QString("E:"));
}

// A drive missing from the table is refused, unlike E:, which is listed but unreachable and can be
// chosen.
void TstChooser::driveListRefusesAnUnknownDrive()
{
    DriveListBox list;
    QSignalSpy changes(&list, &DriveListBox::driveChanged);
    QCOMPARE(ErrorOf([&] { list.SetDrive("X:"); }), int(platform::errDeviceUnavailable));
    QCOMPARE(list.Drive(), QString("C: [System]"));
    QCOMPARE(changes.count(), 0);
}

void TstChooser::driveListReadsTheDrivesAfreshWhenItDropsDown()
{
    QWidget window;
    auto* list = new DriveListBox(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(list, &DriveListBox::driveChanged);

    // Added after the list was filled, so it can only appear through a new reading.
    drives->Add(top + "/F", "F: [USB-STICK]");
    list->showPopup();
    // Index 3 is the place after C, D and E.
    QCOMPARE(list->findText("F: [USB-STICK]"), 3);
    list->hidePopup();
    // Refilling the drop-down list must keep the chosen drive and send no notice, though its rows
    // were replaced.
    QCOMPARE(list->Drive(), QString("C: [System]"));
    QCOMPARE(changes.count(), 0);

    list->setCurrentIndex(3); // as the user picks it
    // Qt sends activated() only for a user's choice and not for setCurrentIndex(), so the test
    // sends it itself.
    emit list->activated(3);
    QCOMPARE(list->Drive(), QString("F: [USB-STICK]"));
    QCOMPARE(changes.count(), 1);
}

void TstChooser::driveOfAFolderIsTheLongestRootHoldingIt()
{
    drives->Add(top + "/C/Kunden/Netz", "N: [Netz]");
    // The folder lies below the roots of both C and N, and the longer root wins.
    QCOMPARE(platform::DriveOf(top + "/C/Kunden/Netz/a").text, QString("N: [Netz]"));
    // "Netzwerk" begins with the letters of "Netz" but is another folder, so roots must match by
    // whole names and not by characters.
    QCOMPARE(platform::DriveOf(top + "/C/Kunden/Netzwerk").text, QString("C: [System]"));
    QCOMPARE(platform::DriveOf(top + "/D").text, QString("D: [Daten]"));
    // A folder outside all drives gives a drive with an empty root and no error.
    QVERIFY(platform::DriveOf(top + "/G").root.isEmpty());
}

void TstChooser::eachDriveRemembersItsCurrentFolder()
{
    QDir().mkpath(top + "/D/Export/alt");
    const platform::Drive c = platform::FindDrive("C: [System]");
    const platform::Drive d = platform::FindDrive("D: [Daten]");
    QCOMPARE(platform::CurrentFolderOfDrive(c), top + "/C/Kunden");
    QCOMPARE(platform::CurrentFolderOfDrive(d), top + "/D");

    QVERIFY(QDir::setCurrent(top + "/D/Export/alt"));
    QCOMPARE(platform::CurrentFolderOfDrive(c), top + "/C/Kunden"); // kept while away
    QCOMPARE(platform::CurrentFolderOfDrive(d), top + "/D/Export/alt");

    // Leaves D before its folder is removed. The answer for D must then come from what was
    // remembered, as the process no longer stands there.
    QVERIFY(QDir::setCurrent(top + "/C"));
    QVERIFY(QDir(top + "/D/Export/alt").removeRecursively());
    QCOMPARE(platform::CurrentFolderOfDrive(d), top + "/D/Export"); // gone: its parent
}

void TstChooser::drivesAreReadOnlyWhenTheyChangeOrTheListDropsDown()
{
    QWidget window;
    auto* driveList = new DriveListBox(&window);
    auto* folders = new DirListBox(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Taken once both lists exist, so that whatever they read while being built doesn't count.
    const int before = drives->Reads();

    // Changes of folder and drive as the main window makes them.
    folders->SetPath(top + "/C/Kunden/2024");
    driveList->SetDrive(platform::DriveOf(folders->Path()).root);
    folders->SetPath("D: [Daten]");
    driveList->SetDrive(platform::DriveOf(folders->Path()).root);
    // The list last showed Kunden/2024 on this drive, yet it opens Kunden: showing a folder
    // doesn't make it the drive's current one, only the process's own folder does.
    folders->SetPath("C: [System]");
    QCOMPARE(folders->Path(), QDir::toNativeSeparators(top + "/C/Kunden")); // the process's folder
    QCOMPARE(drives->Reads(), before);

    // A new drive is read once, at the next step that needs the drives.
    drives->Add(top + "/C/Kunden/2024/Netz", "N: [Netz]");
    folders->SetPath(top + "/C/Kunden/2024/Netz");
    driveList->SetDrive(platform::DriveOf(folders->Path()).root);
    QCOMPARE(driveList->Drive(), QString("N: [Netz]"));
    // Setting the path, looking up the drive and choosing it all need the new table, but they
    // share one reading.
    QCOMPARE(drives->Reads(), before + 1);

    // The drop-down list reads them whatever the table says.
    driveList->showPopup();
    driveList->hidePopup();
    // One more reading although nothing has changed since the last, as opening the drop-down list
    // doesn't rely on being told of changes.
    QCOMPARE(drives->Reads(), before + 2);
}

void TstChooser::mountTableOffersWhatAUserWouldPick_data()
{
    QTest::addColumn<QByteArray>("table"); // DEV: the test's devices, OUT: a folder beside them
    QTest::addColumn<QStringList>("shown");

    // Only "/" is left. Some lines go by their type, such as tmpfs even under /mnt, others by
    // their place: /srv is a real disk but not where users look for one, and /mediathek merely
    // begins with the letters of /media.
    QTest::newRow("pseudo and system file systems left out")
        << QByteArray("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                      "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
                      "24 22 0:22 / /sys rw shared:2 - sysfs sysfs rw\n"
                      "25 22 0:23 / /run rw shared:5 - tmpfs tmpfs rw,mode=755\n"
                      "26 22 0:24 / /mnt/ram rw - tmpfs tmpfs rw\n"
                      "27 22 0:25 / /home/anna/.cache/doc rw - fusectl fusectl rw\n"
                      "28 22 0:50 / /tmp/sshfs rw,nosuid - fuse.sshfs anna@server:/ rw\n"
                      "29 22 8:3 / /srv rw - ext4 /dev/sda3 rw\n"
                      "30 22 8:4 / /mediathek rw - ext4 /dev/sda4 rw\n")
        << QStringList({"/"});
    // The optional fields before the lone hyphen vary from none to two here, so the type can't be
    // found by counting columns from the left. The result is ordered by path, with /mnt/box before
    // /mnt/nas although the table has them the other way round.
    QTest::newRow("home, media and network mounts")
        << QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "40 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                      "41 22 8:17 / /media/anna/STICK rw shared:3 master:1 - vfat /dev/sdb1 rw\n"
                      "42 22 179:1 / /run/media/bert/CARD rw - exfat /dev/mmcblk0p1 rw\n"
                      "43 22 0:60 / /mnt rw - xfs /dev/sdc1 rw\n"
                      "44 43 0:61 / /mnt/nas rw - nfs4 server:/export rw\n"
                      "45 22 0:62 / /mnt/box rw - fuse.sshfs anna@box:/ rw\n")
        << QStringList({"/", "/home", "/media/anna/STICK", "/mnt", "/mnt/box", "/mnt/nas",
                        "/run/media/bert/CARD"});
    // The table writes special characters as a backslash and three octal digits: 040 is a blank,
    // 134 a backslash and 011 a tab. The doubled backslash in the source puts the escape itself
    // into the table.
    QTest::newRow("blanks and backslashes in names")
        << QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "41 22 8:17 / /media/anna/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
                      "42 22 8:18 / /mnt/a\\134b\\011c rw - ext4 /dev/sdb2 rw\n")
        << QStringList({"/", "/media/anna/MY STICK", "/mnt/a\\b\tc"});
    // The first two names hold the byte FC, once as the octal escape 374 and once raw, and neither
    // is valid UTF-8. The third is the same name in proper UTF-8 and stays.
    QTest::newRow("names that could not be opened again left out")
        << QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "41 22 8:17 / /media/M\\374ller rw - vfat /dev/sdb1 rw\n"
                      "42 22 8:18 / /media/M\xFCller rw - vfat /dev/sdb2 rw\n"
                      "43 22 8:19 / /media/M\xC3\xBCller rw - vfat /dev/sdb3 rw\n")
        << QStringList({"/", QString::fromUtf8("/media/Müller")});
    // /mnt/x ends as a tmpfs and disappears, while /mnt/y ends as an ext4 and is shown. The last
    // mount must be found before file systems are left out, or the covered disk at /mnt/x would
    // come back.
    QTest::newRow("the last mount on a mount point counts")
        << QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "41 22 8:17 / /mnt/x rw - ext4 /dev/sdb1 rw\n"
                      "42 22 8:18 / /mnt/y rw - tmpfs tmpfs rw\n"
                      "43 41 0:40 / /mnt/x rw - tmpfs tmpfs rw\n"
                      "44 42 8:19 / /mnt/y rw - ext4 /dev/sdb3 rw\n")
        << QStringList({"/", "/mnt/y"});
    // The table has no line for "/", yet "/" is offered. The empty line, the word and the line
    // that breaks off after the hyphen are skipped without spooling the rest.
    QTest::newRow("a root the container hides, lines that are no mounts")
        << QByteArray("\n40 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                      "garbage\n"
                      "41 22 8:17 / /media/x rw - \n")
        << QStringList({"/", "/home"});
    // Only devices with a label link get a label: sda1 has none, and a network mount has no
    // device. The mapper name and the label link meet in dm-0, so links must be followed on both
    // sides before they are compared.
    QTest::newRow("labels of devices")
        << QByteArray("22 1 8:1 / / rw - ext4 DEV/sda1 rw\n"
                      "41 22 8:17 / /media/a rw - vfat DEV/sdb1 rw\n"
                      "42 22 8:33 / /media/b rw - ext4 DEV/sdc1 rw\n"
                      "43 22 254:0 / /mnt/daten rw - ext4 DEV/mapper/daten rw\n"
                      "44 22 0:61 / /mnt/nas rw - nfs4 server:/export rw\n"
                      "45 22 0:62 / /mnt/spiegel rw - fuse OUT/spiegel rw\n")
        << QStringList({"/", "/media/a [STICK]", "/media/b [MY DISK]", "/mnt/daten [Daten]",
                        "/mnt/nas", "/mnt/spiegel"});
}

void TstChooser::mountTableOffersWhatAUserWouldPick()
{
#ifndef __linux__
    QSKIP("the mount table is Linux's");
#else
    QFETCH(QByteArray, table);
    QFETCH(QStringList, shown);

    // Devices and their labels' links as udev makes them; a folder outside
    // the devices has a link too, which must not count.
    const QString dev = top + "/dev";
    QDir().mkpath(dev + "/disk/by-label");
    QDir().mkpath(dev + "/mapper");
    QDir().mkpath(top + "/out");
    for (const char* node : {"/sda1", "/sdb1", "/sdc1", "/dm-0"})
        Touch(dev + node);
    // A failed QVERIFY returns from the lambda only, but the test is still marked as failed.
    const auto link = [&](const QString& target, const QString& name) {
        QVERIFY(QFile::link(target, dev + "/disk/by-label/" + name));
    };
    // Relative to the folder of the link, so two levels up from disk/by-label is the devices'
    // folder.
    link("../../sdb1", "STICK");
    // The link's name holds the four characters \x20 in place of a blank, which has to be decoded
    // to give "MY DISK".
    link("../../sdc1", "MY\\x20DISK");
    link("../../dm-0", "Daten");
    link(top + "/out/spiegel", "Spiegel");
    Touch(top + "/out/spiegel");
    QVERIFY(QFile::link("../dm-0", dev + "/mapper/daten"));

    // Capitals keep the placeholders apart from the plain /dev paths of the other rows. Those lie
    // outside the test's devices, so /dev/sdb1 gets no label although the test's own sdb1 has one.
    table.replace("DEV", QFile::encodeName(dev)).replace("OUT", QFile::encodeName(top + "/out"));
    QStringList texts;
    for (const platform::Drive& drive : platform::DrivesOfMountTable(table, dev)) {
        // The text is the root, with the label in brackets after it if there is one, as in
        // "/media/a [STICK]".
        QVERIFY(drive.text.startsWith(drive.root));
        texts << drive.text;
    }
    QCOMPARE(texts, shown);
#endif
}

// Provides the application object that the widgets need. As the class is declared in a source
// file, its moc output has to be included here, after the class.
QTEST_MAIN(TstChooser)
#include "tst_chooser.moc"
