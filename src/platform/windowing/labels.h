#pragma once

// Labels of the fixed layouts, made from their places in twips.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace platform {

// Gives `window` a solid background of `colour`.
void SetBackground(QWidget* window, const QColor& colour);

// A label named `name` (so that tests and UI automation find it): plain
// text, left-aligned from the top, wrapped at word boundaries inside its
// fixed box in twips, in `font`; takes no focus. Its background shows the
// window's through it.
QLabel* AddLabel(QWidget* window, const char* name, const QString& text, int left, int top,
                 int width, int height, const QFont& font);

} // namespace platform
