#include "platform/chooser/dirlistbox.h"

#include "platform/chooser/drives.h"
#include "platform/chooser/drives_os.h"
#include "platform/chooser/listkeys.h"
#include "platform/chooser/lookup.h"
#include "platform/chooser/names.h"
#include "platform/chooser/nametips.h"
#include "platform/files/error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>

namespace platform {

namespace {

constexpr int kFolderRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndent = 12; // pixels per level

// Indents each folder by its depth below the drive's top, and marks the
// selected folder, which tells where the user is, as strongly without the
// focus as with it: views draw the selection of an unfocused list faintly
// (Windows styles in a pale grey).
class IndentDelegate : public NameTipDelegate {
public:
    using NameTipDelegate::NameTipDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + Indent(index));
        if (indented.state & QStyle::State_Selected)
            indented.state |= QStyle::State_Active;
        NameTipDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return NameTipDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
    }

private:
    static int Indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndent; }
};

QString Clean(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent), path_(Clean(QDir::currentPath()))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    Fill();
    connect(this, &QListWidget::itemActivated, this, &DirListBox::Opened);
}

QString DirListBox::Path() const
{
    return QDir::toNativeSeparators(path_);
}

void DirListBox::SetPath(const QString& path)
{
    // A drive's text (on Windows also its letter and colon) means the
    // drive's current folder; its top folder given as a path is that folder.
    const bool letter = os::kDriveLetters && path.size() == 2 && path.at(1) == QLatin1Char(':');
    const Drive drive = FindDrive(path);
    if (drive.root.isEmpty() || (drive.text != path && !letter)) {
        Enter(path);
        return;
    }
    if (!IsReachable(drive))
        Raise(errDeviceUnavailable);
    Enter(CurrentFolderOfDrive(drive));
}

void DirListBox::Enter(const QString& path)
{
    const QString folder = Clean(QDir(path_).absoluteFilePath(QDir::fromNativeSeparators(path)));
    // A folder whose file system does not answer is shown all the same, as
    // one that cannot be entered: entering it fails later.
    if (!IsFolder(folder).value_or(true))
        Raise(errPathNotFound);
    const bool changed = folder != path_;
    path_ = folder;
    Fill();
    if (changed)
        emit pathChanged();
}

void DirListBox::Fill()
{
    clear();
    const QStyle* look = style();
    const QIcon open = look->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = look->standardIcon(QStyle::SP_DirClosedIcon);

    // From the drive's top down to the current folder.
    QString root = DriveOf(path_).root;
    if (root.isEmpty())
        root = QDir(path_).rootPath();
    QStringList chain;
    for (QString folder = path_;; folder = Clean(folder + QStringLiteral("/.."))) {
        chain.prepend(folder);
        if (folder.size() <= root.size() || QDir(folder).isRoot())
            break;
    }
    int level = 0;
    for (const QString& folder : chain) {
        const QString name =
            level == 0 ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(open, name, this);
        item->setData(kFolderRole, folder);
        item->setData(kLevelRole, level++);
    }
    QListWidgetItem* current = item(count() - 1);

    // Then its subfolders, as a file manager sorts them.
    for (const QString& name : ListNames(path_, NameKind::Folders)) {
        auto* entry = new QListWidgetItem(closed, name, this);
        entry->setData(kFolderRole, Clean(path_ + QLatin1Char('/') + name));
        entry->setData(kLevelRole, level);
    }
    setCurrentItem(current);
}

void DirListBox::Opened(QListWidgetItem* item)
{
    try {
        Enter(item->data(kFolderRole).toString());
    } catch (const Error&) {
        // The folder has gone since the list was read: show what is there now.
        Fill();
    }
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (SelectWhereNothingIs(*this, *event))
        event->accept();
    else
        QListWidget::keyPressEvent(event);
}

} // namespace platform
