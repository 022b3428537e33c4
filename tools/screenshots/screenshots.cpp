// Renders the three windows as they open, each into a PNG file:
//   zf-screenshots FOLDER
// Meant for the offscreen platform (tools/make-screenshots.sh sets it up).

#include "mainwindow/mainform.h"
#include "platform/windowing/forms.h"
#include "shell/frmabout.h"
#include "shell/openscreen.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>

namespace {

bool Save(QWidget& window, const QDir& folder, const char* name)
{
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "zf-screenshots: %s kann nicht geschrieben werden\n",
                     qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: zf-screenshots ORDNER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    shell::SetUpApplication();

    // The start-up as the program runs it: the splash first, then the main
    // window, then the information window beside it.
    bool saved = Save(platform::Forms<Openscreen>::Load(), folder, "openscreen.png");
    platform::Forms<Openscreen>::Instance()->Command1->click();
    saved = Save(platform::Forms<Mainform>::Show(), folder, "mainform.png") && saved;
    saved = Save(platform::Forms<frmAbout>::Show(), folder, "frmabout.png") && saved;
    return saved ? 0 : 1;
}
