/*
 * Builds the information window in one pass: a white window of fixed size with a banner, legal and
 * help texts, contact lines and one OK button. The constructor makes each control a child of the
 * window, so Qt deletes them together with it. OK is registered as default and as cancel button,
 * and its click ends in cmdOK_Click, which unloads the window. As unloading destroys it, the next
 * Load runs the constructor again.
 */
#include "shell/frmabout.h"

#include "platform/desktop/frame.h"
#include "platform/windowing/dialogkeys.h"
#include "platform/windowing/labels.h"
#include "platform/windowing/layout.h"
#include "shell/controls.h"
#include "shell/maker.h"
#include "shell/programicon.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

// A plain text label draws its text in the WindowText role. Changing a copy of the label's own
// palette keeps the white Window colour that AddWhiteLabel has set.
void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

frmAbout::frmAbout()
{
    setWindowTitle(QStringLiteral("Information & Hilfe"));
    setWindowIcon(shell::ProgramIcon());
    platform::SetFixedDialogFrame(this);
    // At 15 twips a pixel this gives 605 by 622 pixels. The lowest control, Label10, ends at 8520
    // + 615 = 9135 twips, which is pixel 609.
    platform::FixClientSizeTwips(this, 9075, 9330);
    platform::SetBackground(this, Qt::white);

    const QFont font = shell::VerdanaFont(8.25);
    // Holds `font` by reference, so it must not outlive this constructor.
    const auto label = [this, &font](const char* name, const QString& text, int left, int top,
                                     int width, int height) {
        return shell::AddWhiteLabel(this, name, text, left, top, width, height, font);
    };

    // Created in the tab order; of these only cmdOK and picIcon take focus.
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    platform::PlaceTwips(cmdOK, 7680, 6120, 1260, 345);
    // The box is 600 by 155 pixels. The picture is not fitted to it: a larger one would be cut off
    // at the right and bottom.
    picIcon = shell::AddPicture(this, "picIcon", QStringLiteral(":/zeichenfluss/banner.jpg"),
                                QStringLiteral("Banner von Talvena"), 0, 0, 9000, 2325);
    lblDescription = label("lblDescription", QStringLiteral("Beschreibung:"), 120, 7080, 7965, 210);
    SetTextColour(lblDescription, Qt::black);
    lblDisclaimer =
        label("lblDisclaimer",
              QStringLiteral("Mit der Nutzung der Software erkennen Sie diese "
                             "Bedingungen an. Gerne passen wir die Software auf Anfrage "
                             "an Ihre Abläufe an oder erweitern sie um weitere "
                             "Funktionen."),
              120, 4080, 8790, 705);
    SetTextColour(lblDisclaimer, QColor(255, 0, 0));
    lblTitle = label(
        "lblTitle",
        QStringLiteral("Bei Fragen, Wünschen oder Hinweisen wenden Sie sich bitte an Talvena:"),
        120, 4920, 8565, 240);
    SetTextColour(lblTitle, Qt::black);
    lblVersion = label("lblVersion", QStringLiteral("Version: 1.0.1"), 120, 6720, 3885, 225);
    Label1 = label("Label1",
                   QStringLiteral("Diese Software wird den Anwendern des Quellmark Systems "
                                  "kostenlos zur Verfügung gestellt. Sie darf unverändert kopiert "
                                  "und weitergegeben werden."),
                   120, 2400, 8775, 495);
    // Siblings created later lie on top: this box ends at 4095 twips, one pixel below the top of
    // lblDisclaimer at 4080, and covers that row with its white.
    Label2 =
        label("Label2",
              QStringLiteral("Talvena übernimmt keine Gewähr dafür, dass die Software "
                             "fehlerfrei arbeitet oder für einen bestimmten Zweck geeignet "
                             "ist. Eine Haftung für Schäden jeder Art, die aus der Nutzung der "
                             "Software oder aus der Unmöglichkeit ihrer Nutzung entstehen, "
                             "insbesondere für Datenverlust, entgangenen Gewinn oder "
                             "Betriebsunterbrechungen, ist ausgeschlossen, soweit das Gesetz "
                             "dies zulässt."),
              120, 2880, 8775, 1215);
    // These five lines are 240 twips (16 pixels) apart but 255 (17 pixels) high, so each box
    // overlaps the next by one pixel row.
    Label3 = label("Label3", maker::kCompany, 1920, 5280, 5055, 255);
    Label4 = label("Label4", maker::kStreet, 1920, 5520, 5055, 255);
    Label5 = label("Label5", maker::kCity, 1920, 5760, 5055, 255);
    Label6 = label("Label6", maker::kMail, 1920, 6000, 5055, 255);
    Label7 = label("Label7", QStringLiteral("Tel.: ") + maker::kPhone, 1920, 6240, 5175, 255);
    Label8 = label("Label8",
                   QStringLiteral("Der Zeichenfluss arbeitet ohne jegliche Installation, ist also "
                                  "direkt oder von einer CD/DVD startbar. Kopieren Sie dazu die "
                                  "Datei  in einen Ordner. "),
                   480, 7320, 8415, 495);
    Label9 = label("Label9",
                   QStringLiteral("Das Konvertierungsprogramm wandelt ausschließlich "
                                  "Originaldaten, die im ISO 8859-1 Format vorliegen in das UTF-8 "
                                  "Zeichenformat um."),
                   480, 7920, 8535, 495);
    Label10 = label("Label10",
                    QStringLiteral("Wählen Sie zuerst die Datei aus, die Sie umwandeln wollen und "
                                   "klicken Sie auf den Umwandlungs-Button. Eine neue Datei mt den "
                                   "konvertierten Daten wird erstellt und auf Ihrem Computer "
                                   "gespeichert. Ihre Originaldatei wird dabei nicht verändert."),
                    480, 8520, 8535, 615);
    Line1[0] = shell::AddLine(this, "Line1_0", 0, 6600, 9000, 2, Qt::white);
    // The thickness is in pixels, the other numbers in twips. At 4800 the line runs between
    // lblDisclaimer, which ends at 4785, and lblTitle, which starts at 4920.
    Line1[1] = shell::AddLine(this, "Line1_1", 0, 4800, 9000, 1, QColor(128, 128, 128));
    setTabOrder(cmdOK, picIcon);
    // The window is still hidden here, so Qt remembers cmdOK and gives it the focus once the
    // window becomes active.
    cmdOK->setFocus();

    // picIcon also relies on this: Enter or Space on the banner clicks the window's default
    // button.
    platform::SetDefaultButton(this, cmdOK);
    platform::SetCancelButton(this, cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
}

// Runs inside the button's own click signal. Unload puts off the destruction until the event loop
// has control again, so cmdOK still exists when this returns; deleting the window directly would
// not ensure that.
void frmAbout::cmdOK_Click()
{
    Unload();
}
