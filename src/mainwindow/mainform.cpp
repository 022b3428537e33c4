/*
 * Builds the main window from fixed twip coordinates and keeps its three lists in step: a drive
 * change moves the folder list, and a folder change moves the file list and the drive list. The
 * constructor creates and connects the controls; Form_Load then fills the file list and notes the
 * starting drive. The two change handlers can set each other off, so bInFolderChange stops the
 * folder handler from nesting, and strLastDrive is the drive to fall back on. File system failures
 * are collected in a local LastError and looked at as numbers. The conversion itself is handed the
 * file list's current selection.
 */
#include "mainwindow/mainform.h"

#include "conversion/command/conversioncommand.h"
#include "platform/chooser/dirlistbox.h"
#include "platform/chooser/drivelistbox.h"
#include "platform/chooser/drives.h"
#include "platform/chooser/filelistbox.h"
#include "platform/chooser/lookup.h"
#include "platform/files/lasterror.h"
#include "platform/windowing/labels.h"
#include "platform/windowing/layout.h"
#include "platform/windowing/msgbox.h"
#include "platform/windowing/syscolors.h"
#include "shell/frmabout.h"
#include "shell/maker.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <utility>

Mainform::Mainform()
{
    setWindowTitle(QStringLiteral("Quellmark Zeichenfluss"));
    // A twip is 1/1440 inch, so at 96 dots per inch 15 make a pixel and this client area comes to
    // 678 by 605 pixels.
    platform::ResizeClientTwips(this, 10170, 9075);

    lstFiles = new platform::FileListBox(this);
    // Label1 names these two endings to the user, so the pattern and that text have to change
    // together.
    lstFiles->SetPattern(QStringLiteral("*.csv;*.txt"));
    lstFiles->setAccessibleName(QStringLiteral("Dateien"));
    platform::PlaceTwips(lstFiles, 4680, 1920, 5055, 4770);

    lstDrives = new platform::DriveListBox(this);
    lstDrives->setAccessibleName(QStringLiteral("Laufwerke"));
    platform::PlaceTwips(lstDrives, 360, 1920, 4215, 315);

    lstFolders = new platform::DirListBox(this);
    lstFolders->setAccessibleName(QStringLiteral("Ordner"));
    platform::PlaceTwips(lstFolders, 360, 2205, 4215, 4590);

    cmdExit = new QPushButton(QStringLiteral("Programm beenden"), this);
    platform::PlaceTwips(cmdExit, 6960, 8640, 2775, 375);

    cmdConverttoUTF8 = new QPushButton(QStringLiteral("ISO-8859-1(5) in UTF-8 umwandeln"), this);
    cmdConverttoUTF8->setToolTip(QStringLiteral("Starte Umwandlung"));
    platform::PlaceTwips(cmdConverttoUTF8, 6960, 6960, 2775, 375);

    help = new QPushButton(QStringLiteral("Information und Hilfe"), this);
    platform::PlaceTwips(help, 6960, 7800, 2775, 375);

    const QColor border = platform::SystemColor(platform::ColorInactiveBorder);
    const QFont font = platform::LayoutFont(QStringLiteral("Verdana"), 8.25);
    const QFont large = platform::LayoutFont(QStringLiteral("Verdana"), 9.75);
    Label3 = platform::AddLabel(
        this, "Label3",
        QStringLiteral("Bitte stellen Sie sicher, dass Ihre Daten vor der Umwandlung "
                       "den Anforderungen entsprechen, die über das benötigte CSV "
                       "Dateiformat im CRM Handbuch beschrieben worden sind."),
        360, 120, 9375, 615, large);
    platform::SetBackground(Label3, border);
    // Works on a copy of the label's current palette, so that only the text colour changes and the
    // other roles stay as they were.
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label3->setPalette(red);

    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    // Both corners below share one y and QRect counts both in, so the frame is one pixel high: a
    // thicker line would not fit.
    Line1->setLineWidth(1);
    // From (360, 720) to (9840, 720), both ends drawn.
    Line1->setGeometry(QRect(QPoint(platform::Twips(360), platform::Twips(720)),
                             QPoint(platform::Twips(9840), platform::Twips(720))));

    Label1 = platform::AddLabel(
        this, "Label1",
        QStringLiteral("Hier werden Ihnen nur Dateien mit den Dateiendungen \"csv\" "
                       "und \"txt\" angezeigt."),
        360, 960, 9375, 255, font);
    platform::SetBackground(Label1, border);

    Label2 = platform::AddLabel(
        this, "Label2",
        QStringLiteral("Wählen Sie die Datei aus, die Sie in das CRM importieren "
                       "wollen und klicken Sie auf den Button zur Umwandlung."),
        360, 1320, 9375, 495, font);
    platform::SetBackground(Label2, border);

    // Ends at 6840 + 855 = 7695, just 45 twips above Label4 at 7740, so a longer text has no room
    // to grow downwards.
    Label6 = platform::AddLabel(
        this, "Label6",
        QStringLiteral(
            "Mit der Umwandlung wird eine neue Datei mit den umgewandelten Daten erzeugt "
            "und in das selbe Verzeichnis wie Ihre Originaldaten geschrieben. In dieser "
            "Datei wird der existierende Dateinamen um den Ausdruck \"-utf8\" erweitert."),
        360, 6840, 6495, 855, font);
    platform::SetBackground(Label6, border);

    Label4 = platform::AddLabel(
        this, "Label4",
        QStringLiteral("Diese Programm wandelt Ihre in das CRM System zu "
                       "importierenden Daten in das benötigte UTF-8 Dateiformat um. "),
        360, 7740, 6495, 420, font);
    platform::SetBackground(Label4, platform::SystemColor(platform::ColorHighlightText));

    Label5 = platform::AddLabel(this, "Label5", maker::kCopyright, 360, 8730, 6495, 255, font);
    platform::SetBackground(Label5, border);

    // Named as in the layout, for tests and UI automation.
    const std::pair<QWidget*, const char*> controls[] = {{lstFiles, "lstFiles"},
                                                         {lstDrives, "lstDrives"},
                                                         {lstFolders, "lstFolders"},
                                                         {cmdExit, "cmdExit"},
                                                         {cmdConverttoUTF8, "cmdConverttoUTF8"},
                                                         {help, "help"},
                                                         {Line1, "Line1"}};
    for (const auto& [control, name] : controls)
        control->setObjectName(QLatin1String(name));

    // Each call puts its second control right behind its first, so the chain has to be built from
    // front to back. Exit comes before convert and help, although it sits lowest in the window.
    setTabOrder(lstFiles, lstDrives);
    setTabOrder(lstDrives, lstFolders);
    setTabOrder(lstFolders, cmdExit);
    setTabOrder(cmdExit, cmdConverttoUTF8);
    setTabOrder(cmdConverttoUTF8, help);
    lstFiles->setFocus();

    // Connected last, so that nothing the lists signal while being set up above reaches a handler.
    connect(lstFolders, &platform::DirListBox::pathChanged, this, &Mainform::lstFolders_Change);
    connect(lstDrives, &platform::DriveListBox::driveChanged, this, &Mainform::lstDrives_Change);
    connect(cmdConverttoUTF8, &QPushButton::clicked, this, &Mainform::cmdConverttoUTF8_Click);
    connect(help, &QPushButton::clicked, this, &Mainform::help_Click);
    connect(cmdExit, &QPushButton::clicked, this, &Mainform::cmdExit_Click);
}

// Takes the first path from the folder list, since no change signal has brought it to the file
// list yet. It has to run before a drive change can fail, because lstDrives_Change goes back to
// strLastDrive.
void Mainform::Form_Load()
{
    lstFiles->SetPath(lstFolders->Path());
    strLastDrive = lstDrives->Drive();
}

void Mainform::lstFolders_Change()
{
    platform::LastError err;
    // A nested call leaves before touching the flag, which the outer call still needs.
    if (bInFolderChange)
        return;
    // Both branches below run on to the reset at the end; a return in between would leave the flag
    // set and every later folder change ignored.
    bInFolderChange = true;
    // Without waiting for a file system that does not answer: that fails
    // here as any folder that cannot be entered.
    err.Run([&] { platform::EnterFolder(lstFolders->Path()); });
    if (err.Number() != 0) {
        // A folder that cannot be entered: the other lists stay as they are.
        err.Clear();
    } else {
        // Its drive reopens it from now on, as Windows keeps a folder per drive.
        const platform::Drive drive = platform::NoteCurrentFolder(lstFolders->Path());
        err.Run([&] { lstFiles->SetPath(lstFolders->Path()); });
        // Should this signal driveChanged, lstDrives_Change sets the folder list in turn, and the
        // flag ends that round here.
        err.Run([&] { lstDrives->SetDrive(drive.root); });
    }
    bInFolderChange = false;
}

// Tries the move to the chosen drive until it succeeds, the user gives up or the window is
// closing.
void Mainform::lstDrives_Change()
{
    platform::LastError err;
    for (;;) {
        // The file list first gets the folder still shown; the new one reaches it through
        // pathChanged and lstFolders_Change once the folder list has moved.
        err.Run([&] { lstFiles->SetPath(lstFolders->Path()); });
        err.Run([&] { lstFolders->SetPath(lstDrives->Drive()); });
        // Closed while a drive was being asked: the window goes, nothing is
        // asked of the user.
        if (platform::ClosePending(this))
            return;
        // Inside this switch, break leads to the fallback behind it, while continue belongs to the
        // loop and starts another try.
        switch (err.Number()) {
        case 0:
            return;
        case platform::errDeviceUnavailable:
            if (platform::MsgBox(lstDrives->Drive() + QStringLiteral(" ist nicht erreichbar"),
                                 platform::StyleRetryCancel + platform::StyleCritical) ==
                platform::AnswerRetry) {
                // Cleared so that the number of the failed try cannot be taken for the outcome of
                // the next.
                err.Clear();
                continue;
            }
            break;
        default:
            // Offers no retry: an error 76, say, is shown as "Unerwarteter Fehler 76 : " and its
            // description, then the drive is put back.
            platform::MsgBox(QStringLiteral("Unerwarteter Fehler ") +
                                 QString::number(err.Number()) + QStringLiteral(" : ") +
                                 QString::fromStdString(err.Description()),
                             platform::StyleOKOnly);
            break;
        }
        // Reached after a cancel or an unexpected error. If this signals driveChanged, the handler
        // runs nested with an err of its own.
        err.Run([&] { lstDrives->SetDrive(strLastDrive); });
        return;
    }
}

void Mainform::cmdConverttoUTF8_Click()
{
    // The index goes along unchecked, so whether a file is selected at all is left to the callee.
    modToUTF8::ConvertSelectedFile(lstFiles->ListIndex(), lstFiles->Path(), lstFiles->FileName());
}

void Mainform::help_Click()
{
    platform::Forms<frmAbout>::Show();
}

void Mainform::cmdExit_Click()
{
    Unload();
}
