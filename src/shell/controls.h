#pragma once

// Controls of the splash and the information window, made from their fixed
// layouts in twips. Each gets its layout name as object name, so that tests
// and UI automation find it.

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QPixmap;
class QWidget;

namespace shell {

// The font of the layouts' labels: "Verdana" at `points`.
QFont VerdanaFont(double points, bool bold = false);

// As platform::AddLabel, on its own white background.
QLabel* AddWhiteLabel(QWidget* window, const char* name, const QString& text, int left, int top,
                      int width, int height, const QFont& font);

// A picture box without border: the picture at its own size in the top
// left corner, white elsewhere, drawn for the screen's scale (see
// ScaledPicture). Like every picture box it takes the focus by Tab and by
// click. `description` is what screen readers say.
QLabel* AddPicture(QWidget* window, const char* name, const QString& resource,
                   const QString& description, int left, int top, int width, int height);

// The picture of `resource`, a 1x file "name.ext", for a screen of device
// pixel ratio `ratio`: where that is above 1, made from the finest drawing
// needed ("name-1.5x.png", "name-2x.png", the 1x file where there are
// none), scaled to the screen's pixels, with `ratio` as its own ratio, so
// that it shows at the 1x size. A null pixmap for a missing resource.
QPixmap ScaledPicture(const QString& resource, double ratio);

// A horizontal solid line `pixels` thick from (left, top) over `width`.
QFrame* AddLine(QWidget* window, const char* name, int left, int top, int width, int pixels,
                const QColor& colour);

// Makes sure the embedded pictures are there. Throws nothing.
void LoadPictures();

} // namespace shell
