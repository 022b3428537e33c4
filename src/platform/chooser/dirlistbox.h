#pragma once

// A list of folders around a current folder: the folders from the drive's
// top down to the current one, then the current folder's subfolders, so
// that going up or down is one double-click (or Enter). A name cut off by
// the list's width shows whole as the entry's tooltip.

#include <QListWidget>

namespace platform {

class DirListBox : public QListWidget {
    Q_OBJECT

public:
    // Stands on the process's current folder.
    explicit DirListBox(QWidget* parent = nullptr);

    // The current folder's full path, in the system's notation.
    QString Path() const;

    // Stands on `path`: a folder, or a drive (see drives.h), which means
    // that drive's current folder. Emits pathChanged when the folder is
    // another one. Throws Error 68 for a drive that cannot be reached (or
    // takes longer than kDriveAnswerTime to answer) and 76 for a folder that
    // does not exist; the list stays as it was. A folder whose file system
    // does not answer is entered, without subfolders.
    void SetPath(const QString& path);

signals:
    // Emitted inside SetPath, or when the user opens another folder.
    void pathChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Enter(const QString& folder);
    void Fill();
    void Opened(QListWidgetItem* item);

    QString path_; // cleaned, with '/' separators
};

} // namespace platform
