#pragma once

// Fixed layouts in twips. 1440 twips make an inch, 15 a pixel at 96 dpi.
// Pixels here are Qt's device-independent pixels, so a layout keeps its
// physical size on scaled screens; nothing here works in device pixels.
// Positions and sizes are those of the client area, from its top left.

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace platform {

inline constexpr int kTwipsPerPixel = 15;

// `twips` in device-independent pixels, rounded to the nearest pixel (half
// away from zero). Throws nothing.
int Twips(int twips);

// A rectangle given in twips, in device-independent pixels.
QRect TwipsRect(int left, int top, int width, int height);

// Puts `control` at the place and size given in twips within its parent's
// client area.
void PlaceTwips(QWidget* control, int left, int top, int width, int height);

// Gives `window` a client area of the size in twips that the user cannot
// change (a fixed frame).
void FixClientSizeTwips(QWidget* window, int width, int height);

// Gives `window` a client area of the size in twips; the user may resize it.
void ResizeClientTwips(QWidget* window, int width, int height);

// The font `family` at `points` (fractions kept, like 8.25), bold or
// regular. Where the family is not installed, a similar sans-serif face
// stands in for it (DejaVu Sans on Debian). Throws nothing.
QFont LayoutFont(const QString& family, double points, bool bold = false);

// How much narrower the buttons' font is drawn in a face that is not one
// of Arial's widths, in percent of its own width.
inline constexpr int kWideFaceStretch = 88;

// The toolkit's default font for buttons and lists: 8.25 pt in a narrow
// sans-serif face ("MS Sans Serif" on Windows, Liberation Sans with its
// Arial metrics on Debian), so that captions laid out for it fit their
// buttons; another face is drawn at kWideFaceStretch. Every window starts
// with it. Needs the application. Throws nothing.
QFont DialogFont();

} // namespace platform
