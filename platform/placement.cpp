#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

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

namespace {

long long areaOf(const QRect& r) {
    return r.isEmpty() ? 0 : (long long)r.width() * r.height();
}

// How far a point lies from a rectangle (0 inside it), squared.
long long distanceSquared(QPoint p, const QRect& r) {
    const long long dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
    const long long dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
    return dx * dx + dy * dy;
}

// The frame moved by as little as it takes to lie inside area; a frame larger
// than the area keeps its top-left corner, and so its title bar, inside.
QPoint fitInto(QRect frame, const QRect& area) {
    const auto fit = [](int start, int length, int areaStart, int areaLength) {
        if (length >= areaLength)
            return areaStart;
        return std::clamp(start, areaStart, areaStart + areaLength - length);
    };
    return {fit(frame.left(), frame.width(), area.left(), area.width()),
            fit(frame.top(), frame.height(), area.top(), area.height())};
}

// A frame of `size` at `topLeft`. Positions far outside any screen (a stored
// 2147483647) are cut down first, so that its right and bottom edges and the
// sums below cannot overflow.
QRect frameAt(QPoint topLeft, QSize size) {
    constexpr int kFar = 1 << 24;
    return QRect(QPoint(std::clamp(topLeft.x(), -kFar, kFar), std::clamp(topLeft.y(), -kFar, kFar)),
                 size);
}

} // namespace

QPoint keptOnScreen(const QRect& frameIn, Keep) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || frameIn.isEmpty())
        return frameIn.topLeft();
    const QRect frame = frameAt(frameIn.topLeft(), frameIn.size());
    // The screen that holds most of the frame, or the nearest one.
    const QScreen* best = nullptr;
    long long bestArea = 0;
    for (const QScreen* screen : screens) {
        const long long area = areaOf(frame & screen->availableGeometry());
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best) {
        long long nearest = -1;
        for (const QScreen* screen : screens) {
            const long long d = distanceSquared(frame.center(), screen->availableGeometry());
            if (nearest < 0 || d < nearest) {
                best = screen;
                nearest = d;
            }
        }
    }
    const QRect area = best->availableGeometry();
    return fitInto(frame, area);
}

void moveFrameTo(QWidget* window, QPoint frameTopLeft) {
    moveFrameTo(window, [frameTopLeft] { return frameTopLeft; });
}

void moveFrameOnScreen(QWidget* window, QPoint frameTopLeft) {
    moveFrameTo(window, [window, frameTopLeft] {
        return keptOnScreen(frameAt(frameTopLeft, window->frameGeometry().size()), Keep::Whole);
    });
}

void placeFromMainWindow(QWidget* window, const QWidget* mainWindow, QPoint offset) {
    if (!mainWindow)
        return;
    const QPointer<const QWidget> main(mainWindow);
    moveFrameTo(
        window,
        [window, main, offset, fallback = mainWindow->frameGeometry().topLeft()] {
            const QPoint place = (main ? main->frameGeometry().topLeft() : fallback) + offset;
            return keptOnScreen(frameAt(place, window->frameGeometry().size()), Keep::Whole);
        },
        mainWindow);
}

void centreOnMainWindow(QWidget* window, const QWidget* mainWindow) {
    if (!mainWindow)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(mainWindow->frameGeometry().center());
    moveFrameTo(window, keptOnScreen(frame, Keep::Whole));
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
