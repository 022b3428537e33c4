#pragma once

// The first move in a list with nothing selected: Qt moves the focus frame
// on from the entry it stands on without selecting that entry, so the first
// Down would select the second entry and Home or Up, at the top, nothing.

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace platform {

// Where `view` has entries and none is selected, a move key without a
// modifier (Down, Up, End, Page Up, Page Down) selects the entry the focus
// frame is on, the first where it is on none; Home selects the first.
// Returns whether it took the key; otherwise the view moves as usual.
// Throws nothing.
inline bool SelectWhereNothingIs(QAbstractItemView& view, const QKeyEvent& event)
{
    QAbstractItemModel* model = view.model();
    QItemSelectionModel* selection = view.selectionModel();
    if (model == nullptr || selection == nullptr || model->rowCount() == 0 ||
        selection->hasSelection() || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    int row = view.currentIndex().isValid() ? view.currentIndex().row() : 0;
    switch (event.key()) {
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return false;
    }
    const QModelIndex entry = model->index(row, 0, view.rootIndex());
    selection->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
    view.scrollTo(entry);
    return true;
}

} // namespace platform
