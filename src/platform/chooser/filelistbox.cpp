#include "platform/chooser/filelistbox.h"

#include "platform/chooser/listkeys.h"
#include "platform/chooser/lookup.h"
#include "platform/chooser/names.h"
#include "platform/chooser/nametips.h"
#include "platform/files/error.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new NameTipDelegate(this));
}

void FileListBox::SetPattern(const QString& pattern)
{
    pattern_ = pattern;
}

QString FileListBox::Path() const
{
    return QDir::toNativeSeparators(path_);
}

void FileListBox::SetPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // A folder whose file system does not answer lists nothing, as one that
    // cannot be read.
    if (!IsFolder(clean).value_or(true))
        Raise(errPathNotFound);
    const QStringList names = ListNames(clean, NameKind::Files, SplitPattern(pattern_));
    path_ = clean;
    clear();
    addItems(names);
}

int FileListBox::ListIndex() const
{
    // The selection, not the current row: Qt makes the first row current
    // when the list gets the focus, which is no choice of the user's.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString FileListBox::FileName() const
{
    const int index = ListIndex();
    return index < 0 ? QString() : item(index)->text();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    if (SelectWhereNothingIs(*this, *event))
        event->accept();
    else
        QListWidget::keyPressEvent(event);
}

} // namespace platform
