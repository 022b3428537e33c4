#include "platform/windowing/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QWidget>

namespace platform {

namespace {

// The roles below are read when asked for: Qt makes a widget's interface
// as soon as anything is told of it (its title set in its constructor), when
// its size or shape may not be settled yet.

// A window: a dialog where its size is fixed, else a frame. Named by its
// accessible name, else by its title, as Qt does.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        const QWidget* window = widget();
        return window->minimumSize() == window->maximumSize() ? QAccessible::Dialog
                                                              : QAccessible::Window;
    }
};

// A frame: a separator where it is drawn as a line, else a border.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QFrame* frame) : QAccessibleWidget(frame, QAccessible::Border) {}

    QAccessible::Role role() const override
    {
        const QFrame::Shape shape = static_cast<const QFrame*>(widget())->frameShape();
        return shape == QFrame::HLine || shape == QFrame::VLine ? QAccessible::Separator
                                                                : QAccessible::Border;
    }
};

// A drop-down list that cannot be edited, named by its accessible name
// where it has one. Qt names a combo box by its current text on Linux and
// leaves the name to a label relation; a list without a label would be
// spoken as its value ("/") alone. Its one child is the list that drops
// down, as in Qt's own interface.
class NamedComboBoxAccessible : public QAccessibleWidget {
public:
    explicit NamedComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* box = static_cast<const QComboBox*>(widget());
        switch (t) {
        case QAccessible::Name:
            return box->accessibleName().isEmpty() ? box->currentText() : box->accessibleName();
        case QAccessible::Value:
            return box->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index != 0)
            return nullptr;
        return QAccessible::queryAccessibleInterface(
            static_cast<const QComboBox*>(widget())->view());
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr &&
                       child->object() == static_cast<const QComboBox*>(widget())->view()
                   ? 0
                   : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = static_cast<const QComboBox*>(widget())->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override
    {
        auto* box = static_cast<QComboBox*>(widget());
        if (action == showMenuAction() || action == pressAction())
            box->showPopup();
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("platform::Form"))
        return new WindowAccessible(widget);
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox*>(widget)->isEditable())
        return new NamedComboBoxAccessible(static_cast<QComboBox*>(widget));
    if (className == QLatin1String("QFrame"))
        return new FrameAccessible(static_cast<QFrame*>(widget));
    return nullptr;
}

} // namespace

void SetUpAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace platform
