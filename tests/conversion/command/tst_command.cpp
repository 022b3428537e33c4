// The conversion command: naming, messages, pointer and failures, on real
// files in a temporary folder, with every message box answered by the
// recorder.

#include "conversion/command/conversioncommand.h"

#include "conversion/fileconverter.h"
#include "conversion/messages.h"
#include "model.h"
#include "msgboxrecorder.h"
#include "platform/windowing/mousepointer.h"
#include "snapshot.h"
#include "testfiles.h"
#include "utf16texts.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include "mounts.h"
#include "unprivileged.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using modToUTF8::ConvertSelectedFile;
using modToUTF8::strTargetFile;
using platform::MsgBoxRecorder;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

// Ends in a blank because the tests append the target's full path and compare the whole text of
// the box, not just its beginning.
const QString kSuccess = QStringLiteral("Ihre Datei wurde erfolgreich umgewandelt und unter dem "
                                        "folgenden Namen auf Ihrem Computer gespeichert: ");
const QString kWrongEnding = QStringLiteral(
    "Nur Dateien mit den Dateiendungen \"csv\" und \"txt\" können umgewandelt werden.");

// Goes through UTF-16 so that umlauts in names survive on both systems. A path made from narrow
// text would be read in the ANSI code page on Windows, and "Köln.txt" would then name another
// file.
std::filesystem::path Fs(const QString& p)
{
    return std::filesystem::path(p.toStdU16String());
}

// The command's result as text, so that it can be compared with paths built by In(). It reads the
// global strTargetFile, so it shows what the latest request left there.
QString TargetText()
{
    return platform::PathText(strTargetFile);
}

} // namespace

// Drives ConvertSelectedFile from outside: a test writes files into its own temporary folder,
// calls the command with an index, a folder and a name, then checks the recorded boxes, the bytes
// on disk, strTargetFile and the mouse pointer. Qt Test runs init() before and cleanup() after
// each function and each data row, so rows share no files. The target path and the pointer are
// global to the program and have to be reset by hand.
class TstCommand : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A failed check in init() keeps the test function from running, so no test writes into a
        // folder that was never made.
        QVERIFY(dir.isValid());
        folder = dir.path();
        // Global and left over from the test before. Without the reset, a check of the target
        // could pass on an older request's value.
        strTargetFile.clear();
        platform::SetMousePointer(platform::PointerDefault);
    }
    // remove() deletes the folder at once. The assignment then makes a new temporary folder, which
    // the next init() picks up; the one made after the last test goes with the member's
    // destructor.
    void cleanup() { dir.remove(), dir = {}; }

    void namesTheTargetBesideTheSource_data();
    void namesTheTargetBesideTheSource();
    void convertsInAFolderPastTheClassicPathLimit();
    void noSelectionOnlyAsks();
    void folderEndingInASeparatorGetsASecondOne();
    void twoRequestsInARow();
    void replacesAnExistingTarget();
    void reportsAFailedFolderSyncAsDone();
    void keepsAPrivateSourcePrivate();
    void otherEndingKeepsThePreviousTarget_data();
    void otherEndingKeepsThePreviousTarget();
    void reportsAFailedConversion();
    void reportsANameTheSystemCannotSpell();
    void reportsAFaultAndKeepsEveryFile_data();
    void reportsAFaultAndKeepsEveryFile();
    void asksToRetryATargetInUse_data();
    void asksToRetryATargetInUse();
    void asksBeforeConvertingUtf8_data();
    void asksBeforeConvertingUtf8();
    void asksBeforeConvertingUnixLineEnds_data();
    void asksBeforeConvertingUnixLineEnds();
    void hourglassStaysUntilTheSuccessMessageIsClosed();
    void convertsUtf16WithoutAQuestion_data();
    void convertsUtf16WithoutAQuestion();
    void refusesFaultyUtf16AndKeepsEveryFile_data();
    void refusesFaultyUtf16AndKeepsEveryFile();

private:
    // Joins with the native separator, because the results are compared character by character
    // with the paths in the messages and in strTargetFile. A forward slash here would fail those
    // checks on Windows.
    QString In(const QString& name) const { return folder + QDir::separator() + name; }

    // Owns the folder on disk, which lasts until cleanup() removes it or replaces this object.
    QTemporaryDir dir;
    // The folder's path as text, in the form handed to the command. It is only valid for the
    // current row, since init() reads it anew from dir.
    QString folder;
};

// The naming rules have their own table (targetname_test); here one row
// proves the wiring, and one the way from the list's text to a path.
void TstCommand::namesTheTargetBesideTheSource_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("target");
    QTest::newRow("kunden.csv") << "kunden.csv"
                                << "kunden-utf8.csv";
    QTest::newRow("umlaut in name") << "Köln.txt"
                                    << "Köln-utf8.txt";
}

// The source is Windows-1252, with FC for ü and F6 for ö, an empty line in the middle and no line
// end at the close, so one short file shows the recoding and both changes to the lines.
void TstCommand::namesTheTargetBesideTheSource()
{
    QFETCH(QString, file);
    QFETCH(QString, target);
    WriteFile(Fs(In(file)), "M\xFCller\r\n\r\nK\xF6ln");

    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, file);

    QCOMPARE(TargetText(), In(target));
    // FC becomes C3 BC and F6 becomes C3 B6. Of the two line breaks in a row one is left, so the
    // empty line is gone, and the last line gets the CR LF it lacked.
    QCOMPARE(ReadFile(Fs(In(target))), std::string("M\xC3\xBCller\r\nK\xC3\xB6ln\r\n"));
    // The conversion writes beside the source and must leave the source byte for byte as it was.
    QCOMPARE(ReadFile(Fs(In(file))), std::string("M\xFCller\r\n\r\nK\xF6ln"));
    // QCOMPARE wants both sides to have the same type, hence size_t{1} and not a plain 1.
    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, kSuccess + In(target));
    QCOMPARE(boxes.Calls()[0].style, 0);
    QCOMPARE(boxes.Calls()[0].title, QStringLiteral("Zeichenfluss"));
    // The pointer must be back to normal once the command returns, whatever it was while the box
    // stood open.
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
}

// Over 300 characters, where Windows' classic calls stop at 260: the folder
// as the folder list gives it.
void TstCommand::convertsInAFolderPastTheClassicPathLimit()
{
    QString deep = folder;
    // Each level adds a name of 38 characters and a slash, far below the limit for a single name,
    // so only the whole path gets long. From a temporary folder of 20 characters, seven levels
    // give 293 and the eighth gives 332, which ends the loop.
    for (int level = 1; QDir::toNativeSeparators(deep).size() <= 300; ++level)
        deep += QString("/Ablage der Jahre 2020 bis 2024, Teil %1").arg(level);
    QVERIFY(QDir().mkpath(deep));
    // Needed before the expected paths are built: the message is compared literally, so the folder
    // given to the command and the one in target must use the same separators.
    deep = QDir::toNativeSeparators(deep);
    const QString source = deep + QDir::separator() + "kunden.csv";
    const QString target = deep + QDir::separator() + "kunden-utf8.csv";
    WriteFile(Fs(source), "M\xFCller\r\n\r\nK\xF6ln");
    // Reading the source back shows that the test's own helpers cope with the long path. If a
    // later check fails, the conversion is the place to look.
    QCOMPARE(ReadFile(Fs(source)), std::string("M\xFCller\r\n\r\nK\xF6ln"));

    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, deep, "kunden.csv");

    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, kSuccess + target);
    QCOMPARE(ReadFile(Fs(target)), std::string("M\xC3\xBCller\r\nK\xC3\xB6ln\r\n"));
    // The list is sorted by name, and '-' comes before '.', which puts the target first.
    QCOMPARE(QDir(deep).entryList(QDir::Files), QStringList({"kunden-utf8.csv", "kunden.csv"}));
}

// The index alone decides here. The name handed over belongs to a file that exists and could be
// converted, so the only thing that stops the command is the -1.
void TstCommand::noSelectionOnlyAsks()
{
    // Stands for the target of an earlier request. A value that differs from the empty one set by
    // init() shows whether the command touches it.
    strTargetFile = "/frueher/kunden-utf8.csv";
    WriteFile(Fs(In("kunden.csv")), "a");
    MsgBoxRecorder boxes;
    ConvertSelectedFile(-1, folder, QStringLiteral("kunden.csv"));

    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text,
             QStringLiteral("Bitte wählen Sie die Datei aus, welche Sie in das UTF-8 Format "
                            "umwandeln wollen."));
    QCOMPARE(boxes.Calls()[0].style, 64);
    QCOMPARE(boxes.Calls()[0].title, QStringLiteral("Keine Datei ausgewählt"));
    QCOMPARE(boxes.Calls()[0].mousePointer, int(platform::PointerDefault));
    QCOMPARE(strTargetFile, std::filesystem::path("/frueher/kunden-utf8.csv"));
    // Hidden files are listed too, so that a leftover temporary file whose name starts with a dot
    // would also be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kunden.csv"});
}

// The separator is put between folder and name without a look at the folder's end, so a folder
// "x/" gives "x//kunden-utf8.csv". The doubled form shows up in the message and in strTargetFile,
// yet names the same file, which is why the last check finds it under the plain path.
void TstCommand::folderEndingInASeparatorGetsASecondOne()
{
    WriteFile(Fs(In("kunden.csv")), "a\r\n");
    const QString withSeparator = folder + QDir::separator();
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, withSeparator, QStringLiteral("kunden.csv"));

    const QString doubled = withSeparator + QDir::separator() + "kunden-utf8.csv";
    QCOMPARE(TargetText(), doubled);
    QCOMPARE(boxes.Calls().at(0).text, kSuccess + doubled);
    QCOMPARE(ReadFile(Fs(In("kunden-utf8.csv"))), std::string("a\r\n"));
}

// Nothing of the first request may leak into the second: each gets its own box with its own path,
// and strTargetFile ends up with the later target. The two files also cover both allowed endings.
void TstCommand::twoRequestsInARow()
{
    WriteFile(Fs(In("a.csv")), "1");
    WriteFile(Fs(In("b.txt")), "2");
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, QStringLiteral("a.csv"));
    ConvertSelectedFile(1, folder, QStringLiteral("b.txt"));

    QCOMPARE(boxes.Calls().size(), size_t{2});
    QCOMPARE(boxes.Calls()[0].text, kSuccess + In("a-utf8.csv"));
    QCOMPARE(boxes.Calls()[1].text, kSuccess + In("b-utf8.txt"));
    QCOMPARE(TargetText(), In("b-utf8.txt"));
}

// The window's conversion gives the target no more rights than the source
// and the old target have: a private export stays private.
void TstCommand::keepsAPrivateSourcePrivate()
{
#ifdef _WIN32
    QSKIP("Windows keeps the old target's security, checked with the file services");
#else
    const auto source = Fs(In("kunden.csv"));
    // Made readable for others on purpose: the rights of an old target alone must not decide about
    // the new one.
    const auto target = Fs(In("kunden-utf8.csv"));
    WriteFile(source, "M\xFCller");
    WriteFile(target, "alt");
    std::filesystem::permissions(source, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, QStringLiteral("kunden.csv"));

    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, kSuccess + In("kunden-utf8.csv"));
    QCOMPARE(ReadFile(target), std::string("M\xC3\xBCller\r\n"));
    // What source and old target have in common: 0600 and 0644 share only the owner's read and
    // write. Taking over the old target's 0644 would open a private export to other users.
    QCOMPARE(int(std::filesystem::status(target).permissions()), 0600);
#endif
}

// The old target is 5000 bytes long and the new one five, so writing over the old bytes without
// cutting the file would leave a tail of X behind and fail the comparison.
void TstCommand::replacesAnExistingTarget()
{
    WriteFile(Fs(In("kunden.csv")), "neu");
    WriteFile(Fs(In("kunden-utf8.csv")), std::string(5000, 'X'));
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, QStringLiteral("kunden.csv"));

    QCOMPARE(ReadFile(Fs(In("kunden-utf8.csv"))), std::string("neu\r\n"));
    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, kSuccess + In("kunden-utf8.csv"));
}

// The old target is gone once the rename has happened: a folder that cannot
// be brought to the disk after it is no failure, but said. Run again under
// strace, which fails the folder's sync.
void TstCommand::reportsAFailedFolderSyncAsDone()
{
#ifdef _WIN32
    QSKIP("no fault injection here");
#else
    // The inner run. The test program starts itself under strace with this variable set, and the
    // copy lands here, does one conversion with failing syncs and returns before it could start a
    // tracer of its own.
    if (qEnvironmentVariableIsSet("ZF_FOLDER_SYNC_FAILS")) {
        WriteFile(Fs(In("kunden.csv")), "neu");
        WriteFile(Fs(In("kunden-utf8.csv")), "alt");
        MsgBoxRecorder boxes;
        ConvertSelectedFile(0, folder, QStringLiteral("kunden.csv"));
        QCOMPARE(ReadFile(Fs(In("kunden-utf8.csv"))), std::string("neu\r\n"));
        QCOMPARE(boxes.Calls().size(), size_t{1});
        // The usual success text comes first and the warning follows after an empty line. Together
        // with the new bytes in the target, this shows that the failed sync is told to the user
        // but undoes nothing.
        QCOMPARE(boxes.Calls()[0].text,
                 kSuccess + In("kunden-utf8.csv") + "\n\n" +
                     QString::fromUtf8(modToUTF8::kMayNotBeOnDisk.data(),
                                       qsizetype(modToUTF8::kMayNotBeOnDisk.size())));
        QCOMPARE(boxes.Calls()[0].style, 0);
        return;
    }
    // A trial run with a harmless program, since strace may be installed and still be forbidden to
    // trace, as in some containers. Either way the command's result is not 0 and the test is
    // skipped, not failed.
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        QSKIP("strace is missing or may not trace here");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Picks the branch above in the started copy. The variable goes into the copy's environment
    // only, so this process and its other tests don't see it.
    env.insert("ZF_FOLDER_SYNC_FAILS", "1");
    // The leak checker cannot work under a tracer.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // With this injection an fsync returns EIO without being carried out, while other calls go
    // through; -f extends it to threads and child processes. The function's name as the last
    // argument makes the copy run this one test.
    run.start("strace",
              {"-qq", "-f", "-o", "/dev/null", "-e", "inject=fsync:error=EIO",
               QCoreApplication::applicationFilePath(), "reportsAFailedFolderSyncAsDone"});
    // -1 means no time limit, as a traced program runs much slower than usual.
    QVERIFY(run.waitForFinished(-1));
    // strace passes on the exit code of the program it traced, and a Qt Test program ends with 0
    // only if nothing failed. The copy's output, with its error channel merged in, is shown as the
    // reason when it did fail.
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAll().constData());
#endif
}

void TstCommand::otherEndingKeepsThePreviousTarget_data()
{
    // Near misses of the allowed endings: one that goes on after "txt", one that is plainly
    // different, and a name that consists of the letters "txt" with no dot before them.
    QTest::addColumn<QString>("file");
    QTest::newRow("kunden.txt1") << "kunden.txt1";
    QTest::newRow("kunden.xls") << "kunden.xls";
    QTest::newRow("txt") << "txt";
}

// A first, successful request sets strTargetFile and writes a target; the second one is refused by
// its ending. The refusal must leave both the remembered path and that target's bytes alone.
void TstCommand::otherEndingKeepsThePreviousTarget()
{
    QFETCH(QString, file);
    // An earlier request's target, which must not be overwritten.
    WriteFile(Fs(In("alt.csv")), "a");
    WriteFile(Fs(In(file)), "neu");
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, QStringLiteral("alt.csv"));
    // Read before the second request, so that the comparison further down would show a target that
    // was written again.
    const std::string earlier = ReadFile(strTargetFile);

    ConvertSelectedFile(0, folder, file);

    QCOMPARE(boxes.Calls().size(), size_t{2});
    QCOMPARE(boxes.Calls()[1].text, kWrongEnding);
    QCOMPARE(boxes.Calls()[1].style, 64);
    QCOMPARE(boxes.Calls()[1].title, QStringLiteral("Zeichenfluss"));
    QCOMPARE(boxes.Calls()[1].mousePointer, int(platform::PointerDefault));
    QCOMPARE(TargetText(), In("alt-utf8.csv"));
    QCOMPARE(ReadFile(strTargetFile), earlier);
    // The two sources and the first request's target. A fourth file would be a target or a
    // leftover of the refused request.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TstCommand::reportsANameTheSystemCannotSpell()
{
#ifdef _WIN32
    QSKIP("Windows names are UTF-16: a lone surrogate is a valid name there");
#endif
    // A lone surrogate has no UTF-8 form, so no path can be made of it.
    const QString name = QStringLiteral("kunden") + QChar(0xD800) + QStringLiteral(".csv");
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, name);

    QCOMPARE(boxes.Calls().size(), size_t{1});
    // Only the end with the error is compared, so the wording before it can change without failing
    // this test.
    QVERIFY(boxes.Calls()[0].text.endsWith("Fehler 52: Dateiname oder -nummer falsch"));
    QCOMPARE(boxes.Calls()[0].style, 16);
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// The folder starts empty, so the file asked for does not exist. Besides the message, the test
// checks that the failed attempt creates nothing and that a later request in the same folder
// succeeds.
void TstCommand::reportsAFailedConversion()
{
    // The check of the source is the first to fail here; the user sees the
    // same box as for any failed conversion.
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, QStringLiteral("fehlt.csv"));

    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, QStringLiteral("Die Datei ") + In("fehlt.csv") +
                                        " konnte nicht umgewandelt werden.\n"
                                        "Fehler 53: Datei nicht gefunden");
    QCOMPARE(boxes.Calls()[0].style, 16);
    QCOMPARE(boxes.Calls()[0].title, QStringLiteral("Zeichenfluss"));
    QCOMPARE(boxes.Calls()[0].mousePointer, int(platform::PointerDefault));
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    // Neither an empty target nor a temporary file may be left when the source could not be read.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // The program goes on working.
    WriteFile(Fs(In("da.csv")), "x");
    ConvertSelectedFile(0, folder, QStringLiteral("da.csv"));
    QCOMPARE(boxes.Calls().size(), size_t{2});
    QCOMPARE(boxes.Calls()[1].text, kSuccess + In("da-utf8.csv"));
}

// Faults a user meets from the window: the list may show a file that has
// gone since, or a name that is no file at all.
void TstCommand::reportsAFaultAndKeepsEveryFile_data()
{
    // "%S" stands for the source's path, "%T" for the target's.
    const QString source = QStringLiteral("Die Datei %S konnte nicht umgewandelt werden.\n");
    const QString target = QStringLiteral("Die Zieldatei %T konnte nicht geschrieben werden.\n");
    // The word picks the branch in reportsAFaultAndKeepsEveryFile() that sets up the fault, so
    // both places must spell it alike. A word without a branch would set up nothing, and the row
    // would fail because the conversion succeeds.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("deleted since listed")
        << "deleted" << source + "Fehler 53: Datei nicht gefunden";
    QTest::newRow("source is a folder")
        << "folder" << source + "Fehler 75: Das ist ein Ordner, keine Datei.";
    QTest::newRow("target is a folder")
        << "target folder"
        << target + "Fehler 75: Unter dem Namen der Zieldatei gibt es bereits einen Ordner.";
    QTest::newRow("target name too long")
        << "long name" << target + "Fehler 52: Der Name der Zieldatei ist zu lang.";
    QTest::newRow("source changed while converting")
        << "changed"
        << source + QStringLiteral("Fehler 75: ") +
               QString::fromUtf8(modToUTF8::kSourceChanged.data(),
                                 qsizetype(modToUTF8::kSourceChanged.size()));
#ifndef _WIN32
    QTest::newRow("source is a FIFO")
        << "fifo"
        << source + "Fehler 75: Das ist eine benannte Pipe (FIFO), keine gewöhnliche Datei.";
    QTest::newRow("source is a device")
        << "device" << source + "Fehler 75: Das ist ein Gerät, keine gewöhnliche Datei.";
    // The link itself exists, but what it points to does not, so the user gets the same error as
    // for a deleted file.
    QTest::newRow("source is a broken link")
        << "broken link" << source + "Fehler 53: Datei nicht gefunden";
    QTest::newRow("write-protected medium")
        << "read-only"
        << QStringLiteral("Die Zieldatei %T kann nicht geschrieben werden, weil der Datenträger "
                          "schreibgeschützt ist (etwa eine CD oder ein gesperrter USB-Stick). "
                          "Kopieren Sie die Quelldatei auf einen beschreibbaren Datenträger und "
                          "wandeln Sie sie dort um.\nFehler 70: Schreibgeschützter Datenträger");
    QTest::newRow("folder without write permission")
        << "no write"
        << QStringLiteral("Die Zieldatei %T kann nicht angelegt werden, weil Sie in ihren Ordner "
                          "nicht schreiben dürfen. Kopieren Sie die Quelldatei in einen Ordner, in "
                          "dem Sie schreiben dürfen, und wandeln Sie sie dort um.\n"
                          "Fehler 70: Zugriff verweigert");
    QTest::newRow("disk full")
        << "full"
        << QStringLiteral("Die Zieldatei %T kann nicht geschrieben werden, weil der Datenträger "
                          "voll ist. Schaffen Sie dort Platz und versuchen Sie es erneut.\n"
                          "Fehler 61: Datenträger voll");
    // What others send there would be kept in a file readable by all.
    QTest::newRow("target is a FIFO")
        << "target fifo"
        << target + "Fehler 75: " +
               QString::fromStdString(
                   modToUTF8::TargetNotAFileText("%T", "eine benannte Pipe (FIFO)"));
    // The text functions get "%T" in place of a path, so the placeholder can appear in the row's
    // message more than once. The test replaces all of them with the real target at the end.
    QTest::newRow("target is a device")
        << "target device"
        << target + "Fehler 75: " +
               QString::fromStdString(modToUTF8::TargetNotAFileText("%T", "ein Gerät"));
#endif
}

// One course for all rows: write source and old target, bring about the fault, take a snapshot of
// the folder, convert, and compare with a second snapshot. After that the obstacle is cleared
// where it is the disk or a mount, and another file is converted in the same folder. Order matters
// throughout, since the snapshot must hold the faulty state but nothing the command did.
void TstCommand::reportsAFaultAndKeepsEveryFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
#ifndef _WIN32
    // Mounted over the folder before its files are written, or over it
    // with its files; undone before the program goes on.
    testfiles::Mount mount;
    // This mount has to come before the files are written, because mounting over a folder hides
    // what was in it. The other mounts cover a folder that already has its files.
    if (fault == "full") {
        if (std::string why; !mount.Tmpfs(Fs(folder), "size=64k", why))
            QSKIP(why.c_str());
        // 14 of its 16 pages; the source and the old target take the rest.
        WriteFile(Fs(In("fuellung")), std::string(14 * 4096, 'f'));
    }
#endif
    // 251 bytes: a legal name, whose target of 256 bytes is not.
    const QString file = fault == "long name" ? QString(247, 'k') + ".csv" : "kunden.csv";
    // 247 letters and the nine characters of "-utf8.csv" make 256, one more than the 255 bytes
    // that common file systems allow for a name.
    const QString target =
        fault == "long name" ? QString(247, 'k') + "-utf8.csv" : "kunden-utf8.csv";
    const std::string bytes = "M\xFCller\r\n\r\nK\xF6ln";
    WriteFile(Fs(In(file)), bytes);
    // With the long name the old target cannot exist either, since the system refuses to create a
    // file of that name.
    if (fault != "long name")
        WriteFile(Fs(In(target)), "alt");
    const auto source = Fs(In(file));
    if (fault == "deleted") {
        std::filesystem::remove(source);
    } else if (fault == "folder") {
        std::filesystem::remove(source);
        std::filesystem::create_directory(source);
    } else if (fault == "target folder") {
        std::filesystem::remove(Fs(In(target)));
        std::filesystem::create_directory(Fs(In(target)));
        // The folder in the target's place is not empty, so the snapshot would also show if its
        // contents were lost.
        WriteFile(Fs(In(target)) / "drin.csv", "bleibt");
    }
#ifndef _WIN32
    else if (fault == "target fifo") {
        std::filesystem::remove(Fs(In(target)));
        QCOMPARE(::mkfifo(Fs(In(target)).c_str(), 0666), 0);
    } else if (fault == "target device") {
        std::filesystem::remove(Fs(In(target)));
        if (::mknod(Fs(In(target)).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
    } else if (fault == "fifo") {
        std::filesystem::remove(source);
        QCOMPARE(::mkfifo(source.c_str(), 0644), 0);
    } else if (fault == "device") {
        std::filesystem::remove(source);
        // A link is enough to present a device as the source and, unlike making a device node,
        // needs no root. The expected message names a device, so the kind is taken from what the
        // link points to.
        std::filesystem::create_symlink("/dev/null", source);
    } else if (fault == "broken link") {
        std::filesystem::remove(source);
        // The link's target is relative and so is looked up in the link's own folder, where no
        // file of that name exists.
        std::filesystem::create_symlink("fehlt.csv", source);
    } else if (fault == "read-only") {
        // The files are already there and stay readable through the mount, so the source can be
        // read and only writing the target fails.
        if (std::string why; !mount.ReadOnlyBind(Fs(folder), why))
            QSKIP(why.c_str());
    } else if (fault == "no write") {
        // Root may write regardless of a folder's permission bits, so the fault only exists for
        // another user. The temporary folder is open to its owner alone; 0755 lets that user enter
        // and read it, but not create files in it.
        if (::geteuid() != 0)
            QSKIP("needs root, to convert as another user than the folder's");
        ::chmod(Fs(folder).c_str(), 0755);
    }
#endif
    if (fault == "changed") {
        // Another program appends a line once the breaks are counted.
        modToUTF8::SetStageHook([source](modToUTF8::Stage stage) {
            // The stream is a temporary that is closed at the end of this statement. The added
            // line is therefore in the file before the conversion goes on from this stage.
            if (stage == modToUTF8::Stage::Counted)
                std::ofstream(source, std::ios::binary | std::ios::app) << "Ende\r\n";
        });
    }
    MsgBoxRecorder boxes;
    // Taken after the fault was set up and before the command runs. In the "changed" row the
    // source is bound to differ afterwards, so its entry gets a fixed marker here and in the
    // second snapshot; all other entries are still compared as they are.
    const auto before = [&] {
        auto all = testfiles::Snapshot(Fs(folder));
        if (fault == "changed")
            all[file.toStdString()] = "as appended";
        return all;
    }();
    {
#ifndef _WIN32
        // Held only for the block around the call, so that the snapshot, the clean-up and the
        // second conversion don't run as the other user.
        std::optional<testfiles::Unprivileged> asUser;
        if (fault == "no write")
            asUser.emplace();
#endif
        ConvertSelectedFile(0, folder, file);
    }
    // The hook keeps the source's path and would append its line again during the conversion of
    // da.csv below.
    modToUTF8::SetStageHook({});
    auto after = testfiles::Snapshot(Fs(folder));
    if (fault == "changed") {
        // Exactly one added line, which shows that the hook ran once and that the command itself
        // left the source alone. Only then is the entry replaced by the marker.
        QCOMPARE(ReadFile(source), bytes + "Ende\r\n");
        after[file.toStdString()] = "as appended";
    }

    QCOMPARE(boxes.Calls().size(), size_t{1});
    // replace() changes the string it is called on, so it works on a copy and the fetched message
    // stays as the row gave it.
    QCOMPARE(boxes.Calls()[0].text,
             QString(message).replace("%S", In(file)).replace("%T", In(target)));
    QCOMPARE(boxes.Calls()[0].style, 16);
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    QVERIFY2(after == before, "a file changed, or one was left behind");
#ifndef _WIN32
    // On the full disk, removing the filling gives back 14 pages, enough for the next conversion
    // on that same small disk. In the other rows the mount is undone, so that a write-protected
    // folder can be written again.
    if (fault == "full")
        std::filesystem::remove(Fs(In("fuellung")));
    else
        mount.Undo();
#endif

    // The program goes on working.
    WriteFile(Fs(In("da.csv")), bytes);
    // Proves that the failure left nothing behind that blocks the command: a fresh source in the
    // same folder is converted and reported as usual.
    ConvertSelectedFile(0, folder, QStringLiteral("da.csv"));
    QCOMPARE(boxes.Calls().size(), size_t{2});
    QCOMPARE(boxes.Calls()[1].text, kSuccess + In("da-utf8.csv"));
    QCOMPARE(ReadFile(Fs(In("da-utf8.csv"))), std::string("M\xC3\xBCller\r\nK\xC3\xB6ln\r\n"));
}

// A target that another program holds: the user is asked to close it there
// and may try again (Retry) or give up (Cancel); the old target stays until
// a conversion succeeds.
void TstCommand::asksToRetryATargetInUse_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("retry once let go") << true;
    QTest::newRow("cancel") << false;
}

// The target is held by a mount or an exclusive handle while the command runs. An answerer of the
// test's own plays the user: when the question appears it looks at the files, lets go of the
// target if the row says so, and gives the answer. What it saw is kept in local variables and
// checked after the command has returned.
void TstCommand::asksToRetryATargetInUse()
{
    QFETCH(bool, retry);
    const auto source = Fs(In("kunden.csv"));
    const auto target = Fs(In("kunden-utf8.csv"));
    WriteFile(source, "M\xFCller\r\n");
    WriteFile(target, "alt");
#ifdef _WIN32
    // Held as a spreadsheet program holds an open file: shared with nobody.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    // Runs twice in the retry row, once while the box is open and once at the end. Swapping in the
    // invalid value keeps the second call from closing a handle number that may meanwhile belong
    // to something else.
    const auto letGo = [&] { CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE)); };
    // While it is held, only through the holder's own handle.
    const auto oldTarget = [&] {
        if (held == INVALID_HANDLE_VALUE)
            return ReadFile(target);
        char bytes[16];
        DWORD n = 0;
        // Reading moves the handle's file position, so it is set back to the start to get the
        // whole content on each call.
        SetFilePointer(held, 0, nullptr, FILE_BEGIN);
        return ::ReadFile(held, bytes, sizeof bytes, &n, nullptr) ? std::string(bytes, n)
                                                                  : std::string();
    };
#else
    // A mount point cannot be renamed over: the system's "busy".
    testfiles::Mount mount;
    // The holding file lies in a folder of its own. The listings below ask for files only, so
    // neither it nor "halter" is counted beside source and target.
    std::filesystem::create_directory(Fs(In("halter")));
    const auto held = Fs(In("halter")) / "gehalten";
    WriteFile(held, "alt");
    // While the mount stands, reading the target gives the bytes of the holding file, which is why
    // that one also holds "alt".
    if (std::string why; !mount.Bind(held, target, why))
        QSKIP(why.c_str());
    const auto letGo = [&] { mount.Undo(); };
    const auto oldTarget = [&] { return ReadFile(target); };
#endif
    // Used twice: to recognise the question when it arrives and to compare the recorded text
    // afterwards. If the wording differs, the answerer takes the box for another one and does not
    // let go of the target.
    const QString asked = QStringLiteral("Die Zieldatei ") + In("kunden-utf8.csv") +
                          " wird gerade von einem anderen Programm verwendet. Schließen Sie die "
                          "Datei dort und versuchen Sie es erneut.\nFehler 70: Die Datei wird "
                          "von einem anderen Programm verwendet.";
    std::string oldTargetWhileAsked;
    std::size_t filesWhileAsked = 0;
    MsgBoxRecorder boxes;
    // Setting an answerer returns the one that was in place. This call is there to get hold of the
    // recorder's, which the next one wraps.
    platform::MsgBoxAnswerer recorder = platform::SetMsgBoxAnswerer({});
    platform::SetMsgBoxAnswerer([&](const QString& text, int style, const QString& title) {
        if (text == asked) {
            // Both looks have to happen now, while the box is open: after the answer the target
            // may be replaced and the state in between is gone.
            oldTargetWhileAsked = oldTarget();
            filesWhileAsked = QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
            // Before the answer is returned, since the command tries again as soon as it has it.
            // Letting go later would only bring the same question back.
            if (retry)
                letGo();
        }
        // Passed on so that text, style, title and pointer are recorded as in the other tests.
        // What the recorder answers is dropped, because the row decides the answer.
        recorder(text, style, title);
        return text == asked ? int(retry ? platform::AnswerRetry : platform::AnswerCancel)
                             : int(platform::AnswerOK);
    });
    ConvertSelectedFile(0, folder, QStringLiteral("kunden.csv"));
    // The wrapper refers to local variables of this function, so it must not stay installed once
    // they are gone.
    platform::SetMsgBoxAnswerer(recorder);
    // Needed for the cancel row, where the target is still held: the checks below read it
    // directly, and cleanup() has to be able to delete it.
    letGo();

    QCOMPARE(boxes.Calls()[0].text, asked);
    QCOMPARE(boxes.Calls()[0].style, platform::StyleRetryCancel + platform::StyleCritical);
    QCOMPARE(boxes.Calls()[0].mousePointer, int(platform::PointerDefault));
    QCOMPARE(oldTargetWhileAsked, std::string("alt"));
    QCOMPARE(filesWhileAsked, std::size_t{2}); // no temporary file beside them
    // After Retry the question is followed by the success box and the target has the new bytes.
    // After Cancel there is no further box, as the user already knows that nothing was converted.
    if (retry) {
        QCOMPARE(boxes.Calls().size(), size_t{2});
        QCOMPARE(boxes.Calls()[1].text, kSuccess + In("kunden-utf8.csv"));
        QCOMPARE(ReadFile(target), std::string("M\xC3\xBCller\r\n"));
    } else {
        QCOMPARE(boxes.Calls().size(), size_t{1});
        QCOMPARE(ReadFile(target), std::string("alt"));
    }
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList({"kunden-utf8.csv", "kunden.csv"}));
}

// The recorder notes the pointer at the moment a box appears. That makes the hourglass visible to
// the test, although the pointer is back to normal by the time the command returns.
void TstCommand::hourglassStaysUntilTheSuccessMessageIsClosed()
{
    WriteFile(Fs(In("kunden.csv")), "a");
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    MsgBoxRecorder boxes;
    ConvertSelectedFile(0, folder, QStringLiteral("kunden.csv"));
    QCOMPARE(boxes.Calls().at(0).mousePointer, int(platform::PointerHourglass));
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
}

void TstCommand::asksBeforeConvertingUtf8_data()
{
    QTest::addColumn<int>("answer"); // 0: none, the box's default (Enter); -1: Esc
    QTest::addColumn<bool>("converts");
    QTest::newRow("Nein") << int(platform::AnswerNo) << false;
    QTest::newRow("Enter") << 0 << false;
    QTest::newRow("Esc or a close request") << -1 << false;
    QTest::newRow("Ja") << int(platform::AnswerYes) << true;
}

// The source is valid UTF-8, so the command asks before it converts. Every answer but Yes has to
// leave the old target as it was and the folder without a new file.
void TstCommand::asksBeforeConvertingUtf8()
{
    QFETCH(int, answer);
    QFETCH(bool, converts);
    const std::string utf8 = "M\xC3\xBCller\r\nK\xC3\xB6ln"; // Müller CR LF Köln, as UTF-8
    WriteFile(Fs(In("Köln.csv")), utf8);
    WriteFile(Fs(In("Köln-utf8.csv")), "alt");
    MsgBoxRecorder boxes;
    // The answer is worked out from the same style the question is expected to have. In the row
    // for Enter nothing is queued, so the recorder falls back on the box's default button.
    if (answer == -1) // what the box gives for Esc and a close request
        boxes.Answer(platform::MsgBoxEscapeAnswer(4 + 32 + 256));
    else if (answer != 0)
        boxes.Answer(answer);

    ConvertSelectedFile(0, folder, QStringLiteral("Köln.csv"));

    QVERIFY(!boxes.Calls().empty());
    // A reference into the recorder's list, which holds because no further box appears after the
    // command has returned.
    const platform::MsgBoxCall& question = boxes.Calls()[0];
    QCOMPARE(question.text,
             QStringLiteral("Die Datei Köln.csv scheint bereits im UTF-8 Format vorzuliegen. Eine "
                            "erneute Umwandlung würde Umlaute und Sonderzeichen verfälschen. "
                            "Trotzdem umwandeln?"));
    QCOMPARE(question.style, 4 + 32 + 256); // Yes/No, question icon, second button default
    // The default must be the harmless button: pressing Enter without reading keeps the old
    // target.
    QCOMPARE(platform::MsgBoxDefaultAnswer(question.style), int(platform::AnswerNo));
    QCOMPARE(question.title, QStringLiteral("Zeichenfluss"));
    QCOMPARE(question.mousePointer, int(platform::PointerDefault));
    QCOMPARE(ReadFile(Fs(In("Köln.csv"))), utf8);
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));

    // ü is C3 BC in the source. Read as Windows-1252 these are two characters, Ã and ¼, and each
    // becomes two bytes of UTF-8, C3 83 and C2 BC.
    if (converts) {
        // Decoded as ANSI, as the user asked for: Ã¼ and Ã¶.
        QCOMPARE(ReadFile(Fs(In("Köln-utf8.csv"))),
                 std::string("M\xC3\x83\xC2\xBCller\r\nK\xC3\x83\xC2\xB6ln\r\n"));
        QCOMPARE(boxes.Calls().size(), size_t{2});
        QCOMPARE(boxes.Calls()[1].text, kSuccess + In("Köln-utf8.csv"));
        QCOMPARE(boxes.Calls()[1].mousePointer, int(platform::PointerHourglass));
    } else {
        QCOMPARE(boxes.Calls().size(), size_t{1});
        QCOMPARE(ReadFile(Fs(In("Köln-utf8.csv"))), std::string("alt"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"Köln-utf8.csv", "Köln.csv"}));
    }
}

// The rows fix when a question comes. Line feeds without any CR are asked about from the second
// one on: two are asked about, a single one is not. One CR LF in the file is enough to drop the
// question. NUL bytes and valid UTF-8 have questions of their own.
void TstCommand::asksBeforeConvertingUnixLineEnds_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QList<int>>("answers"); // to the questions, in order
    QTest::addColumn<QStringList>("asked");  // the texts before "Trotzdem umwandeln?"
    QTest::addColumn<QByteArray>("target");  // empty: nothing written

    const QString lfOnly = QStringLiteral(
        "Die Datei Köln.csv enthält Zeilenumbrüche nur im Unix-Format (LF). Bei der Umwandlung "
        "würden alle Zeilen zu einer einzigen Zeile zusammengefasst.");
    const QString utf8 = QString::fromStdString(modToUTF8::AlreadyUTF8Text("Köln.csv"));
    // a;ä LF b;ö LF c;ü LF in Windows-1252, and what it becomes: one line.
    const QByteArray ansi("a;\xE4\nb;\xF6\nc;\xFC\n");
    // E4, F6 and FC become two bytes each, while the LFs pass through as ordinary characters. Only
    // the CR LF at the very end is added, so the whole file counts as one line.
    const QByteArray oneLine("a;\xC3\xA4\nb;\xC3\xB6\nc;\xC3\xBC\n\r\n");
    const int yes = platform::AnswerYes;
    const int no = platform::AnswerNo;

    QTest::newRow("LF only, Nein") << ansi << QList<int>{no} << QStringList{lfOnly} << QByteArray();
    QTest::newRow("LF only, Enter") << ansi << QList<int>{} << QStringList{lfOnly} << QByteArray();
    QTest::newRow("LF only, Ja") << ansi << QList<int>{yes} << QStringList{lfOnly} << oneLine;
    // The LF between the quotes belongs to a cell with two lines, as spreadsheets write it. It
    // stays as it is, and the CR LFs keep the file from being taken for a Unix one.
    QTest::newRow("CR LF with LFs inside lines")
        << QByteArray("\"a\nb\";\xE4\r\nc\r\n") << QList<int>{} << QStringList{}
        << QByteArray("\"a\nb\";\xC3\xA4\r\nc\r\n");
    QTest::newRow("one LF, no CR")
        << QByteArray("a\n\xFC") << QList<int>{} << QStringList{} << QByteArray("a\n\xC3\xBC\r\n");
    // A program's first bytes: NULs, no CR.
    const QByteArray binary("\x7F"
                            "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\n\n\xFC",
                            24);
    // These bytes also hold two LFs and no CR, yet this is the one question expected: with NUL
    // bytes in the file, the one about line ends is not asked.
    const QString notText = QString::fromStdString(modToUTF8::NotTextText("Köln.csv"));
    QTest::newRow("NUL bytes, Nein")
        << binary << QList<int>{no} << QStringList{notText} << QByteArray();
    QTest::newRow("NUL bytes, Enter")
        << binary << QList<int>{} << QStringList{notText} << QByteArray();
    // If the user insists, the bytes are converted like any other text. The expected result comes
    // from the model, so it need not be spelled out here.
    QTest::newRow("NUL bytes, Ja")
        << binary << QList<int>{yes} << QStringList{notText}
        << QByteArray::fromStdString(fuzz::Model(
               reinterpret_cast<const std::uint8_t*>(binary.data()), std::size_t(binary.size())));
    // Windows-1252 differs from Latin-1 in this range: 80 is the euro sign, E2 82 AC, and 9F is Ÿ,
    // C5 B8. Bytes of this kind without a NUL count as text and raise no question.
    QTest::newRow("high half without NUL")
        << QByteArray("\x80\x9F\xA0\xFF\r\n\xFC") << QList<int>{} << QStringList{}
        << QByteArray("\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF\r\n\xC3\xBC\r\n");
    // Two doubts about one file are asked one after the other, UTF-8 first. A Yes to the first
    // does not cover the second, so the No still stops the conversion.
    QTest::newRow("UTF-8 with LF only, Ja and Nein")
        << QByteArray("M\xC3\xBCller\nK\xC3\xB6ln\n") << QList<int>{yes, no}
        << QStringList{utf8, lfOnly} << QByteArray();
    QTest::newRow("UTF-8 with LF only, Ja and Ja")
        << QByteArray("M\xC3\xBCller\nK\xC3\xB6ln\n") << QList<int>{yes, yes}
        << QStringList{utf8, lfOnly}
        << QByteArray("M\xC3\x83\xC2\xBCller\nK\xC3\x83\xC2\xB6ln\n\r\n");
}

// The recorder gets the row's answers in order before the command runs. Where the row has fewer
// answers than questions, the box's default applies, which is how the Enter rows work.
void TstCommand::asksBeforeConvertingUnixLineEnds()
{
    QFETCH(QByteArray, source);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, target);
    WriteFile(Fs(In("Köln.csv")), source.toStdString());
    WriteFile(Fs(In("Köln-utf8.csv")), "alt");
    MsgBoxRecorder boxes;
    for (const int answer : answers)
        boxes.Answer(answer);

    ConvertSelectedFile(0, folder, QStringLiteral("Köln.csv"));

    const qsizetype questions = asked.size();
    // A written target adds exactly one box, the success message. An empty target in the row means
    // that the questions are the only boxes.
    QCOMPARE(qsizetype(boxes.Calls().size()), questions + (target.isEmpty() ? 0 : 1));
    for (qsizetype i = 0; i < questions; ++i) {
        const platform::MsgBoxCall& question = boxes.Calls()[size_t(i)];
        QCOMPARE(question.text, asked[i] + QStringLiteral(" Trotzdem umwandeln?"));
        QCOMPARE(question.style, 4 + 32 + 256); // Yes/No, question icon, second button default
        QCOMPARE(question.title, QStringLiteral("Zeichenfluss"));
        QCOMPARE(question.mousePointer, int(platform::PointerDefault));
    }
    QCOMPARE(ReadFile(Fs(In("Köln.csv"))), source.toStdString());
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    if (target.isEmpty()) {
        QCOMPARE(ReadFile(Fs(In("Köln-utf8.csv"))), std::string("alt"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"Köln-utf8.csv", "Köln.csv"}));
    } else {
        QCOMPARE(ReadFile(Fs(In("Köln-utf8.csv"))), target.toStdString());
        // The success message comes after the questions, so it is the last box, and it is shown
        // under the hourglass while the questions had the normal pointer.
        QCOMPARE(boxes.Calls().back().text, kSuccess + In("Köln-utf8.csv"));
        QCOMPARE(boxes.Calls().back().mousePointer, int(platform::PointerHourglass));
    }
}

// Each text is tried in both byte orders against the same expected target, so the order may not
// show in the result. Source and target are derived from one text by two separate functions.
void TstCommand::convertsUtf16WithoutAQuestion_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    for (const auto& c : utf16texts::Texts())
        for (const bool bigEndian : {false, true})
            QTest::newRow((c.name + (bigEndian ? " BE" : " LE")).c_str())
                << QByteArray::fromStdString(fuzz::Utf16Source(c.text, bigEndian))
                << QByteArray::fromStdString(fuzz::TextModel(c.text));
}

// A spreadsheet's "Unicode text": the byte-order mark says what it is, so
// nothing is asked, and the target is the text's conversion.
void TstCommand::convertsUtf16WithoutAQuestion()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    WriteFile(Fs(In("Köln.txt")), source.toStdString());
    WriteFile(Fs(In("Köln-utf8.txt")), "alt");
    MsgBoxRecorder boxes;

    ConvertSelectedFile(0, folder, QStringLiteral("Köln.txt"));

    // The success message is the only box. In UTF-16 a plain letter such as K contains a zero
    // byte, so this also shows that the question about NUL bytes is not asked here.
    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, kSuccess + In("Köln-utf8.txt"));
    QCOMPARE(ReadFile(Fs(In("Köln-utf8.txt"))), target.toStdString());
    QCOMPARE(ReadFile(Fs(In("Köln.txt"))), source.toStdString());
}

// Each fault is stored once and byte-swapped for big endian. The expected text uses the same
// offset for both orders, so the place of the fault must be reported independently of the byte
// order.
void TstCommand::refusesFaultyUtf16AndKeepsEveryFile_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");
    for (const auto& c : utf16texts::Faults())
        for (const bool bigEndian : {false, true})
            QTest::newRow((c.name + (bigEndian ? " BE" : " LE")).c_str())
                << QByteArray::fromStdString(bigEndian ? utf16texts::Swapped(c.bytes) : c.bytes)
                << QStringLiteral("Fehler 321: ") +
                       QString::fromStdString(modToUTF8::BadUtf16Text(c.oddLength, c.offset) +
                                              std::string(modToUTF8::kNothingWritten));
}

// Unlike the doubtful files above, faulty UTF-16 is refused outright: one error box, no choice to
// convert anyway. The old target holds "alt", so a target that was replaced or partly written
// would show in the snapshot.
void TstCommand::refusesFaultyUtf16AndKeepsEveryFile()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);
    WriteFile(Fs(In("kunden.txt")), source.toStdString());
    WriteFile(Fs(In("kunden-utf8.txt")), "alt");
    // Covers the source, the old target and the list of files at once, so a leftover temporary
    // file is noticed as well as a changed byte.
    const auto before = testfiles::Snapshot(Fs(folder));
    MsgBoxRecorder boxes;

    ConvertSelectedFile(0, folder, QStringLiteral("kunden.txt"));

    QCOMPARE(boxes.Calls().size(), size_t{1});
    QCOMPARE(boxes.Calls()[0].text, QStringLiteral("Die Datei ") + In("kunden.txt") +
                                        " konnte nicht umgewandelt werden.\n" + error);
    QCOMPARE(boxes.Calls()[0].style, 16);
    QCOMPARE(platform::MousePointer(), int(platform::PointerDefault));
    QVERIFY2(testfiles::Snapshot(Fs(folder)) == before, "a file changed, or one was left behind");
}

// Creates the application object before any test runs, which the sync test relies on when it asks
// for the program's own path. The moc file is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(TstCommand)
#include "tst_command.moc"
