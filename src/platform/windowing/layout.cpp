/*
 * Converts layout numbers in twips to Qt geometry and supplies two font recipes. Every geometry
 * helper goes through Twips, so all rounding happens there, and no state is kept between calls.
 */
#include "platform/windowing/layout.h"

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
    return font;
}

QFont DialogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

} // namespace platform
