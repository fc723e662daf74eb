#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace tavimo {

namespace {
constexpr const char* kPlacement = "tavimoPlacement";
}

namespace {
// Whether the window manager has framed the window and Qt knows its frame.
bool framed(const QWidget* w) {
    return w->frameGeometry() != w->geometry();
}
} // namespace

void moveFrameTo(QWidget* window, const std::function<QPoint()>& place, const QWidget* reference) {
    // QWidget::move keeps the widget's own idea of its place; the native
    // window is told that the point is the frame's, which the window manager
    // mostly honours even when it frames the window only later.
    const QPoint frameTopLeft = place();
    window->move(frameTopLeft);
    if (QWindow* handle = window->windowHandle())
        handle->setFramePosition(frameTopLeft);
    // Whether it did depends on when the window manager framed the window, and
    // a place taken from another window depends on when that one was framed,
    // so the place is worked out and checked again until the frames are known
    // and the window stands there; after that the user may move it. Only the
    // last placement of a window is mended.
    const int generation = window->property(kPlacement).toInt() + 1;
    window->setProperty(kPlacement, generation);
    const QPointer<const QWidget> ref(reference);
    for (const int delay : {100, 300, 700, 1500}) {
        QTimer::singleShot(delay, window, [window, place, ref, generation] {
            if (window->property(kPlacement).toInt() != generation || !window->isVisible())
                return;
            const QPoint target = place();
            if (window->frameGeometry().topLeft() != target)
                window->move(target);
            else if (framed(window) && (!ref || framed(ref)))
                window->setProperty(kPlacement, generation + 1); // settled
        });
    }
}

void moveFrameTo(QWidget* window, QPoint frameTopLeft) {
    moveFrameTo(window, [frameTopLeft] { return frameTopLeft; });
}

void placeFromMainWindow(QWidget* window, const QWidget* mainWindow, QPoint offset) {
    if (!mainWindow)
        return;
    const QPointer<const QWidget> main(mainWindow);
    moveFrameTo(
        window,
        [main, offset, fallback = mainWindow->frameGeometry().topLeft()] {
            return (main ? main->frameGeometry().topLeft() : fallback) + offset;
        },
        mainWindow);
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
