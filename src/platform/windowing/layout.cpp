#include "platform/windowing/layout.h"

#include <QFontInfo>
#include <QStringList>
#include <QWidget>

#include <cmath>

namespace platform {

int Twips(int twips)
{
    // Divides in double because integer division would drop the fraction: 100 twips are 6.67
    // pixels and give 7, not 6.
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect TwipsRect(int left, int top, int width, int height)
{
    // Size is rounded apart from position: left 8 and width 8 give 1 and 1, so the right edge is
    // at 2, although 16 twips alone round to 1.
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

void PlaceTwips(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(TwipsRect(left, top, width, height));
}

void FixClientSizeTwips(QWidget* window, int width, int height)
{
    window->setFixedSize(Twips(width), Twips(height));
}

void ResizeClientTwips(QWidget* window, int width, int height)
{
    window->resize(Twips(width), Twips(height));
}

QFont LayoutFont(const QString& family, double points, bool bold)
{
    QFont font;
    // Tried in this order; the style hint covers systems with none of them.
    font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Its own width, not the narrower one a window's buttons may have.
    font.setStretch(QFont::Unstretched);
    return font;
}

QFont DialogFont()
{
    QFont font;
    const QStringList narrow = {QStringLiteral("MS Sans Serif"),
                                QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
    font.setFamilies(narrow + QStringList{QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    // Without any of them (a desktop with DejaVu Sans alone, some 10 %
    // wider), the face is drawn narrower, so that the captions laid out for
    // those widths still fit their buttons.
    if (!narrow.contains(QFontInfo(font).family()))
        font.setStretch(kWideFaceStretch);
    return font;
}

} // namespace platform
