#pragma once

// Tooltips for list entries that the list shows only in part.

#include <QStyledItemDelegate>

namespace platform {

// Draws entries as QStyledItemDelegate does; an entry whose text does not
// fit into the visible part of the list gets its whole text as tooltip.
class NameTipDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace platform
