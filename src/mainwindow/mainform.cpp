#include "mainwindow/mainform.h"

#include "platform/windowing/layout.h"

Mainform::Mainform()
{
    setWindowTitle(QStringLiteral("Quellmark Zeichenfluss"));
    platform::ResizeClientTwips(this, 10170, 9075);
}

void Mainform::Form_Load() {}
