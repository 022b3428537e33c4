// The drive, folder and file lists on real folders, with a drive table of
// the test's own.

#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/chooser/drives.h"
#include "platform/chooser/filelistbox.h"
#include "platform/files/error.h"
#include "testdrives.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>

using platform::DirListBox;
using platform::DriveListBox;
using platform::FileListBox;
using testdrives::TestDrives;

namespace {

void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// The number of the platform::Error that `statement` throws, 0 for none.
template <class F> int ErrorOf(F&& statement)
{
    try {
        statement();
    } catch (const platform::Error& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

class TstChooser : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        top = QDir::cleanPath(dir.path());
        start = QDir::currentPath();
        drives = std::make_unique<TestDrives>();
        drives->Add(top + "/C", "C: [System]");
        drives->Add(top + "/D", "D: [Daten]");
        drives->Add(top + "/E", "E:", false);
        QDir().mkpath(top + "/C/Kunden/2024");
        QDir().mkpath(top + "/C/Kunden/Archiv");
        QVERIFY(QDir::setCurrent(top + "/C/Kunden"));
    }
    void cleanup()
    {
        QDir::setCurrent(start);
        drives.reset();
        dir.remove(), dir = {};
    }

    void fileListMatchesItsPatternInAnyCase();
    void fileListSortsAsAFileManager();
    void fileListSelectsNothingUntilTheUser();
    void fileListRefillsOnEverySetting();
    void fileListRefusesAMissingFolder();
    void fileListLeavesOutNamesItCannotOpenAgain();

    void folderListShowsThePathAndTheSubfolders();
    void folderListGoesDownAndUpByEnter();
    void folderListNotifiesOnlyOnAChange();
    void folderListOpensADrivesCurrentFolder();
    void folderListRefusesAnUnreachableDrive();
    void folderListRefusesAMissingFolder();

    void driveListStandsOnTheDriveOfTheCurrentFolder();
    void driveListTakesTextOrRoot_data();
    void driveListTakesTextOrRoot();
    void driveListNotifiesOnlyOnAChange();
    void driveListRefusesAnUnknownDrive();
    void driveListReadsTheDrivesAfreshWhenItDropsDown();

    void driveOfAFolderIsTheLongestRootHoldingIt();
    void eachDriveRemembersItsCurrentFolder();

private:
    QTemporaryDir dir;
    QString top;
    QString start;
    std::unique_ptr<TestDrives> drives;
};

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

void TstChooser::fileListSortsAsAFileManager()
{
    const QString folder = top + "/C/Kunden";
    for (const char* name : {"liste10.csv", "Liste2.csv", "liste1.csv", "b.txt", "A.txt"})
        Touch(folder + "/" + name);
    FileListBox list;
    list.SetPattern("*.csv;*.txt");
    list.SetPath(folder);
    QCOMPARE(Texts(list),
             QStringList({"A.txt", "b.txt", "liste1.csv", "Liste2.csv", "liste10.csv"}));
}

void TstChooser::fileListSelectsNothingUntilTheUser()
{
    const QString folder = top + "/C/Kunden";
    Touch(folder + "/a.csv");
    Touch(folder + "/b.csv");
    QWidget window;
    auto* list = new FileListBox(&window);
    list->SetPattern("*.csv");
    list->SetPath(folder);
    list->resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QCOMPARE(list->ListIndex(), -1); // focus makes a row current, not selected
    QCOMPARE(list->FileName(), QString());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->ListIndex(), 1);
    QCOMPARE(list->FileName(), QString("b.csv"));

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->ListIndex(), 0); // one entry at a time
    QCOMPARE(list->selectedItems().size(), 1);
}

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
    std::ofstream(folder + "/M\xFCller.csv") << "x";
    std::ofstream(folder + "/M\xC3\xBCller.csv") << "x"; // Müller.csv in UTF-8
    FileListBox list;
    list.SetPattern("*.csv");
    list.SetPath(top + "/C/Kunden");
    QCOMPARE(Texts(list), QStringList({QString::fromUtf8("Müller.csv")}));
    std::filesystem::remove(folder + "/M\xFCller.csv"); // Qt could not name it to remove it
#endif
}

void TstChooser::folderListShowsThePathAndTheSubfolders()
{
    DirListBox list;
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    const QStringList texts = Texts(list);
    QCOMPARE(texts.mid(texts.size() - 3), QStringList({"Kunden", "2024", "Archiv"}));
    QCOMPARE(texts.first(), QDir::toNativeSeparators(top + "/C")); // the drive's top
    QCOMPARE(list.currentItem()->text(), QString("Kunden"));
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
    list->setCurrentItem(list->findItems("Archiv", Qt::MatchExactly).first());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->Path(), QDir::toNativeSeparators(top + "/C/Kunden/Archiv"));

    list->setCurrentItem(list->findItems("Kunden", Qt::MatchExactly).first());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    QCOMPARE(changes.count(), 2);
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
    QCOMPARE(ErrorOf([&] { list.SetPath("E:"); }), int(platform::errDeviceUnavailable));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    QCOMPARE(changes.count(), 0);

    drives->SetReachable("E:", true);
    list.SetPath("E:");
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/E"));

    // A drive that has gone since it was listed is unreachable too, though
    // its folder is still there.
    drives->Remove("E:");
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
    emit list.itemActivated(list.findItems("2024", Qt::MatchExactly).first());
    QCOMPARE(list.Path(), QDir::toNativeSeparators(top + "/C/Kunden"));
    QVERIFY(list.findItems("2024", Qt::MatchExactly).isEmpty());
}

void TstChooser::driveListStandsOnTheDriveOfTheCurrentFolder()
{
    DriveListBox list;
    QCOMPARE(list.Drive(), QString("C: [System]"));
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

    drives->Add(top + "/F", "F: [USB-STICK]");
    list->showPopup();
    QCOMPARE(list->findText("F: [USB-STICK]"), 3);
    list->hidePopup();
    QCOMPARE(list->Drive(), QString("C: [System]"));
    QCOMPARE(changes.count(), 0);

    list->setCurrentIndex(3); // as the user picks it
    emit list->activated(3);
    QCOMPARE(list->Drive(), QString("F: [USB-STICK]"));
    QCOMPARE(changes.count(), 1);
}

void TstChooser::driveOfAFolderIsTheLongestRootHoldingIt()
{
    drives->Add(top + "/C/Kunden/Netz", "N: [Netz]");
    QCOMPARE(platform::DriveOf(top + "/C/Kunden/Netz/a").text, QString("N: [Netz]"));
    QCOMPARE(platform::DriveOf(top + "/C/Kunden/Netzwerk").text, QString("C: [System]"));
    QCOMPARE(platform::DriveOf(top + "/D").text, QString("D: [Daten]"));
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

    QVERIFY(QDir::setCurrent(top + "/C"));
    QVERIFY(QDir(top + "/D/Export/alt").removeRecursively());
    QCOMPARE(platform::CurrentFolderOfDrive(d), top + "/D/Export"); // gone: its parent
}

QTEST_MAIN(TstChooser)
#include "tst_chooser.moc"
