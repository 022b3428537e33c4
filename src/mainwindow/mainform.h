#pragma once

// The main window: a drive, folder and file chooser for the file to
// convert, its explanations and three buttons.

#include "platform/windowing/forms.h"

#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace platform {
class DirListBox;
class DriveListBox;
class FileListBox;
} // namespace platform

class Mainform : public platform::Form {
    Q_OBJECT

public:
    Mainform();

    // For tests: the drive the window falls back to after a failed change
    // of drive, the one that was current when it loaded.
    const QString& LastDrive() const { return strLastDrive; }

protected:
    void Form_Load() override;

private:
    void lstFolders_Change();
    void lstDrives_Change();
    void cmdConverttoUTF8_Click();
    void help_Click();
    void cmdExit_Click();

    platform::FileListBox* lstFiles;
    platform::DriveListBox* lstDrives;
    platform::DirListBox* lstFolders;
    QPushButton* cmdExit;
    QPushButton* cmdConverttoUTF8;
    QPushButton* help;
    QLabel* Label3;
    QFrame* Line1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label4;
    QLabel* Label5;

    QString strLastDrive;
    bool bInFolderChange = false;
};
