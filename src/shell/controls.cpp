/*
 * Builds labels, picture boxes and lines from positions in twips and returns each as a child of
 * the given window, which owns it. Colours go through widget palettes. Two pieces of program-wide
 * setup, the embedded pictures and the accessibility factory for lines, run once, on first need.
 */
#include "shell/controls.h"

#include "platform/windowing/layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

// The resources live in a static library: nothing would pull them in.
static void InitPictures()
{
    // Must be called from a function outside any namespace, which is why InitPictures is not in
    // shell.
    Q_INIT_RESOURCE(zeichenfluss);
}

namespace shell {

namespace {

// A line of a layout; screen readers know it as a separator, not as the
// border that a plain frame would be.
class Line : public QFrame {
    Q_OBJECT

public:
    using QFrame::QFrame;
};

QAccessibleInterface* LineAccessible(const QString& className, QObject* object)
{
    // The name comes from the class's Q_OBJECT data, which leaves out the unnamed namespace;
    // renaming Line or moving it to another namespace means changing this string. A null result
    // lets Qt look further for another interface.
    if (className != QLatin1String("shell::Line") || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
}

} // namespace

QFont VerdanaFont(double points, bool bold)
{
    return platform::LayoutFont(QStringLiteral("Verdana"), points, bold);
}

void SetBackground(QWidget* window, const QColor& colour)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    // Without this a child widget such as a label would not paint the Window colour, and its
    // parent would show through.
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
    platform::PlaceTwips(label, left, top, width, height);
    return label;
}

QLabel* AddWhiteLabel(QWidget* window, const char* name, const QString& text, int left, int top,
                      int width, int height, const QFont& font)
{
    QLabel* label = AddLabel(window, name, text, left, top, width, height, font);
    SetBackground(label, Qt::white);
    return label;
}

QLabel* AddPicture(QWidget* window, const char* name, const QString& resource,
                   const QString& description, int left, int top, int width, int height)
{
    // Has to come before QPixmap, which would be empty if the resource were not registered yet.
    LoadPictures();
    auto* picture = new QLabel(window);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setPixmap(QPixmap(resource));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setFocusPolicy(Qt::StrongFocus);
    picture->setAccessibleName(description);
    SetBackground(picture, Qt::white);
    platform::PlaceTwips(picture, left, top, width, height);
    return picture;
}

QFrame* AddLine(QWidget* window, const char* name, int left, int top, int width, int pixels,
                const QColor& colour)
{
    static const bool factory = [] {
        QAccessible::installFactory(LineAccessible);
        return true;
    }();
    (void)factory;
    auto* line = new Line(window);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(pixels);
    QPalette palette = line->palette();
    // A plain frame line is drawn in the WindowText colour.
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
    line->setFocusPolicy(Qt::NoFocus);
    // PlaceTwips would not do: the thickness is in pixels already, and 1 taken as twips would
    // round to 0.
    line->setGeometry(platform::Twips(left), platform::Twips(top), platform::Twips(width), pixels);
    return line;
}

void LoadPictures()
{
    static const bool loaded = [] {
        InitPictures();
        return true;
    }();
    (void)loaded;
}

} // namespace shell

#include "controls.moc"
