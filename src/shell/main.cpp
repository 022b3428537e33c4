// Zeichenfluss: converts ANSI text and CSV files to UTF-8 for a CRM import.

#include "mainwindow/mainform.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zeichenfluss"));
    platform::Forms<Mainform>::Show();
    return QApplication::exec();
}
