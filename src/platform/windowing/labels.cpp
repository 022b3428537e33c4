/*
 * Makes the text labels of the fixed layouts and gives widgets a solid background, leaving the
 * conversion from twips to PlaceTwips.
 */
#include "platform/windowing/labels.h"

#include "platform/windowing/layout.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace platform {

void SetBackground(QWidget* window, const QColor& colour)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    // Qt fills a child widget with its Window colour only when this is set; otherwise the parent
    // shows through.
    window->setAutoFillBackground(true);
}

QLabel* AddLabel(QWidget* window, const char* name, const QString& text, int left, int top,
                 int width, int height, const QFont& font)
{
    auto* label = new QLabel(window);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(font);
    label->setFocusPolicy(Qt::NoFocus);
    PlaceTwips(label, left, top, width, height);
    return label;
}

} // namespace platform
