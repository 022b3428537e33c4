#pragma once

// For tests of windows: what the event loop and the title bar would do.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace testwindows {

// Carries out the deletes that deleteLater() has left for the event loop.
inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The way the title bar's close button reaches a window.
inline bool CloseByTitleBar(QWidget* window)
{
    if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr)
        return false;
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
    return true;
}

} // namespace testwindows
