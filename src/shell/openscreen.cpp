#include "shell/openscreen.h"

#include "mainwindow/mainform.h"
#include "platform/desktop/frame.h"
#include "platform/windowing/labels.h"
#include "platform/windowing/layout.h"
#include "shell/controls.h"
#include "shell/maker.h"
#include "shell/programicon.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

Openscreen::Openscreen()
{
    // A blank, not an empty title: Qt shows the application's name in
    // place of an empty one.
    setWindowTitle(QStringLiteral(" "));
    // Screen readers speak the program's name instead of the blank.
    setAccessibleName(QStringLiteral("Zeichenfluss"));
    setWindowIcon(shell::ProgramIcon());
    platform::SetFixedDialogFrame(this);
    platform::FixClientSizeTwips(this, 8520, 4320);
    platform::SetBackground(this, Qt::white);

    // Created in the tab order: Label1, Label2, Label3, Command1, Label4,
    // Picture1; the labels take no focus.
    Label1 =
        platform::AddLabel(this, "Label1", QStringLiteral("Zeichenfluss für das Quellmark System"),
                           240, 1440, 8055, 495, shell::VerdanaFont(15.75, true));
    Label2 = platform::AddLabel(this, "Label2", QStringLiteral("Daten Import leicht gemacht!"), 240,
                                2400, 3615, 375, shell::VerdanaFont(9.75, true));
    Label3 = platform::AddLabel(this, "Label3", maker::kCopyright, 240, 3960, 8055, 375,
                                shell::VerdanaFont(8.25));
    Command1 = new QPushButton(QStringLiteral("Starten"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    platform::PlaceTwips(Command1, 6000, 2280, 2295, 375);
    Label4 = shell::AddWhiteLabel(
        this, "Label4",
        QStringLiteral(
            "Die Nutzung dieses Programms erfolgt auf eigene Gefahr. Jede Haftung von "
            "Talvena für Schäden, die aus seiner Nutzung entstehen, ist ausgeschlossen."),
        240, 3120, 7935, 495, shell::VerdanaFont(8.25));
    Picture1 = shell::AddPicture(this, "Picture1", QStringLiteral(":/zeichenfluss/logo.jpg"),
                                 QStringLiteral("Logo von Talvena"), 240, 240, 4695, 1095);
    setTabOrder(Command1, Picture1);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Openscreen::Command1_Click);
}

void Openscreen::Form_Load()
{
    // Comes before the next line so that the splash is shown before the main window starts
    // loading.
    platform::Forms<Openscreen>::Show();
    platform::Forms<Mainform>::Load();
}

void Openscreen::Command1_Click()
{
    // Shown before the splash goes, so that a window stays loaded throughout.
    platform::Forms<Mainform>::Show();
    Unload();
}

void Openscreen::closeEvent(QCloseEvent* event)
{
    platform::Form::closeEvent(event);
    // After Command1_Click the main window is visible and stays loaded. The pointer is tested
    // first because there may be no instance.
    if (const Mainform* main = platform::Forms<Mainform>::Instance(); main && !main->isVisible())
        platform::Forms<Mainform>::Unload();
}
