#pragma once

// A list of the files of one folder whose names match a pattern; one entry
// at a time can be selected. A name cut off by the list's width shows whole
// as the entry's tooltip.

#include <QListWidget>
#include <QStringList>

namespace platform {

class FileListBox : public QListWidget {
    Q_OBJECT

public:
    explicit FileListBox(QWidget* parent = nullptr);

    // Wildcards separated by ";" ("*.csv;*.txt"), matched regardless of
    // letter case. Takes effect at the next SetPath.
    void SetPattern(const QString& pattern);
    QString Pattern() const { return pattern_; }

    // The folder whose files are listed, in the system's notation.
    QString Path() const;

    // Lists the matching files of `folder` afresh, with none selected.
    // Throws Error 76 for a folder that does not exist; the list then
    // stays as it was. A folder whose file system does not answer lists
    // nothing.
    void SetPath(const QString& folder);

    // The selected entry's index, -1 while none is selected. The keyboard
    // focus alone selects nothing.
    int ListIndex() const;

    // The selected entry's file name without a folder; empty for none.
    QString FileName() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString pattern_ = QStringLiteral("*.*");
    QString path_;
};

} // namespace platform
