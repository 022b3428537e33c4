/*
 * Keeps one pointer number for the program and mirrors it on Qt's override cursor stack. Our entry
 * is on that stack exactly while current is not PointerDefault, which decides whether
 * SetMousePointer pushes, replaces or pops.
 */
#include "platform/windowing/mousepointer.h"

#include <QCursor>
#include <QGuiApplication>

#include <stdexcept>
#include <string>

namespace platform {

namespace {

int current = PointerDefault;

Qt::CursorShape ShapeFor(int pointer)
{
    switch (pointer) {
    case PointerArrow:
        return Qt::ArrowCursor;
    case PointerCross:
        return Qt::CrossCursor;
    case PointerIBeam:
        return Qt::IBeamCursor;
    case PointerHourglass:
        return Qt::WaitCursor;
    case PointerNoDrop:
        return Qt::ForbiddenCursor;
    case PointerArrowHourglass:
        return Qt::BusyCursor;
    default:
        throw std::invalid_argument("unknown mouse pointer " + std::to_string(pointer));
    }
}

} // namespace

void SetMousePointer(int pointer)
{
    if (pointer == current)
        return;
    if (pointer == PointerDefault) {
        QGuiApplication::restoreOverrideCursor();
    } else {
        // Made before Qt's stack is touched: ShapeFor throws for an unknown number, and then
        // neither the stack nor current has changed.
        const QCursor cursor(ShapeFor(pointer));
        // Qt keeps a stack of override cursors; ours is one entry at most.
        if (current == PointerDefault)
            QGuiApplication::setOverrideCursor(cursor);
        else
            QGuiApplication::changeOverrideCursor(cursor);
    }
    current = pointer;
}

int MousePointer()
{
    return current;
}

} // namespace platform
