#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace tavimo {

namespace {
constexpr const char* kPlacement = "tavimoPlacement";
}

void moveFrameTo(QWidget* window, QPoint frameTopLeft) {
    // QWidget::move keeps the widget's own idea of its place; the native
    // window is told that the point is the frame's, which the window manager
    // mostly honours even when it frames the window only later.
    window->move(frameTopLeft);
    if (QWindow* handle = window->windowHandle())
        handle->setFramePosition(frameTopLeft);
    // Whether it did depends on when the window manager framed the window, so
    // the place is checked again once the frame is known, and mended. Only
    // the last placement of a window is mended.
    const int generation = window->property(kPlacement).toInt() + 1;
    window->setProperty(kPlacement, generation);
    for (const int delay : {100, 300, 700}) {
        QTimer::singleShot(delay, window, [window, frameTopLeft, generation] {
            if (window->property(kPlacement).toInt() == generation && window->isVisible() &&
                window->frameGeometry().topLeft() != frameTopLeft)
                window->move(frameTopLeft);
        });
    }
}

void placeFromMainWindow(QWidget* window, const QWidget* mainWindow, QPoint offset) {
    if (mainWindow)
        moveFrameTo(window, mainWindow->frameGeometry().topLeft() + offset);
}

void centreOnMainWindow(QWidget* window, const QWidget* mainWindow) {
    if (!mainWindow)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(mainWindow->frameGeometry().center());
    moveFrameTo(window, frame.topLeft());
}

PlacedDialog::PlacedDialog(QWidget* mainWindow, std::optional<QPoint> offset)
    : QDialog(mainWindow, kWindowFlags), offset(offset) {
    // A child window shares its parent's active state in Qt's eyes, so the
    // window system's focus tells when the dialog itself becomes active.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (!focused || focused != windowHandle())
            return;
        if (isVisible())
            FormActivate();
        else
            returnFocus(); // the activation came after the dialog had closed
    });
}

void PlacedDialog::FormActivate() {
    if (offset)
        placeFromMainWindow(this, mainWindow(), *offset);
    else
        centreOnMainWindow(this, mainWindow());
}

void PlacedDialog::returnFocus() {
    // A closed dialog hands the focus back to the main window, which Qt counts
    // as active already while its child dialog has the focus, so it must be
    // asked directly.
    if (mainWindow() && mainWindow()->isVisible() && mainWindow()->windowHandle())
        mainWindow()->windowHandle()->requestActivate();
}

bool PlacedDialog::event(QEvent* event) {
    // Placed before it first appears; again whenever it becomes active.
    if (event->type() == QEvent::Show) {
        FormActivate();
    } else if (event->type() == QEvent::Hide && QGuiApplication::focusWindow() == windowHandle()) {
        returnFocus();
    }
    return QDialog::event(event);
}

} // namespace tavimo
