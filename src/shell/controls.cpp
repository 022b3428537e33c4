#include "shell/controls.h"

#include "platform/windowing/dialogkeys.h"
#include "platform/windowing/labels.h"
#include "platform/windowing/layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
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

// A picture box: takes the focus, as the layouts' tab orders say, and then
// shows it with a focus frame; Enter and Space do what the window's
// default button does, and nothing where the window has none.
class Picture : public QLabel {
    Q_OBJECT

public:
    Picture(QWidget* window, const QString& resource) : QLabel(window), resource_(resource)
    {
        Draw();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The window may have gone to a screen of another scale.
        if (devicePixelRatioF() != ratio_)
            Draw();
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        // Dotted black on white, as Windows draws a focus frame: seen on
        // the white of the logo as on the banner's dark blue. The style's
        // own frame is drawn in the highlight colour, lost on the banner.
        QPainter painter(this);
        const QRect frame = rect().adjusted(1, 1, -2, -2);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(frame);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QLabel::keyPressEvent(event);
            return;
        }
        event->accept();
        QPushButton* button = platform::DefaultButton(window());
        if (button != nullptr && button->isEnabled())
            button->click();
    }

private:
    void Draw()
    {
        ratio_ = devicePixelRatioF();
        setPixmap(ScaledPicture(resource_, ratio_));
    }

    QString resource_;
    double ratio_ = 0;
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

QLabel* AddWhiteLabel(QWidget* window, const char* name, const QString& text, int left, int top,
                      int width, int height, const QFont& font)
{
    QLabel* label = platform::AddLabel(window, name, text, left, top, width, height, font);
    platform::SetBackground(label, Qt::white);
    return label;
}

QLabel* AddPicture(QWidget* window, const char* name, const QString& resource,
                   const QString& description, int left, int top, int width, int height)
{
    LoadPictures();
    auto* picture = new Picture(window, resource);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setFocusPolicy(Qt::StrongFocus);
    picture->setAccessibleName(description);
    platform::SetBackground(picture, Qt::white);
    platform::PlaceTwips(picture, left, top, width, height);
    return picture;
}

QPixmap ScaledPicture(const QString& resource, double ratio)
{
    LoadPictures();
    const QPixmap base(resource);
    if (ratio <= 1.0 || base.isNull())
        return base;
    // The coarsest drawing at least as fine as the screen, else the finest.
    QPixmap chosen = base;
    const QString stem = resource.left(resource.lastIndexOf(QLatin1Char('.')));
    for (const char* scale : {"1.5", "2"}) {
        const QPixmap drawn(stem + QLatin1Char('-') + QLatin1String(scale) +
                            QStringLiteral("x.png"));
        if (drawn.isNull())
            continue;
        chosen = drawn;
        if (QByteArray(scale).toDouble() >= ratio)
            break;
    }
    const QSize pixels(qRound(base.width() * ratio), qRound(base.height() * ratio));
    if (chosen.size() != pixels)
        chosen = chosen.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    chosen.setDevicePixelRatio(ratio);
    return chosen;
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
