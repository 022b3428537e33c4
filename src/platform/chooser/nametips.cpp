#include "platform/chooser/nametips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace platform {

bool NameTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || view == nullptr)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!index.isValid() || text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The entry's room as the list draws it, against what of it is visible:
    // a long name is cut off, or runs on beyond the list's right edge.
    const QRect entry(option.rect.topLeft(), sizeHint(option, index));
    const QRect visible = view->viewport()->rect();
    if (entry.left() >= visible.left() && entry.right() <= visible.right()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}

} // namespace platform
