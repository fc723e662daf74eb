// Where the program's windows stand. Positions are those of the window's
// frame, title bar and border included, as the user sees the window and as
// the settings file keeps it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

namespace tavimo {

// Moves a top-level window so that its frame's top-left corner stands at
// `frameTopLeft`. It holds whether or not the window manager has framed the
// window yet (before it has, Qt knows no frame and a plain move would put the
// client area there instead).
void moveFrameTo(QWidget* window, QPoint frameTopLeft);
// The same for a place worked out by `place`, which is asked again when the
// frames are known: a place taken from another window's frame follows it.
// `reference`, when given, is the window the place is taken from.
void moveFrameTo(QWidget* window, const std::function<QPoint()>& place,
                 const QWidget* reference = nullptr);

// How much of a frame must be on a screen: all of it, title bar and border
// included, on one screen, so that no edge or close box is out of reach.
enum class Keep {
    Whole,
};
// Where a frame goes so that it is on the available area (without panels)
// of the screen that holds most of it, or of the nearest screen: moved by as
// little as it takes, and not at all when it is wholly on a screen already.
QPoint keptOnScreen(const QRect& frame, Keep keep = Keep::Whole);

// moveFrameTo for a stored place: brought back wholly onto a screen when any
// of the frame is off it.
void moveFrameOnScreen(QWidget* window, QPoint frameTopLeft);

// Moves `window` to `offset` from the top-left corner of the main window's
// frame, or as near to it as keeps the window on a screen.
void placeFromMainWindow(QWidget* window, const QWidget* mainWindow, QPoint offset);

// Moves `window` so that its frame's centre is that of the main window, kept
// on a screen.
void centreOnMainWindow(QWidget* window, const QWidget* mainWindow);

// A dialog of the main window: a child of it (so it stays above it and has no
// task bar entry of its own), with the fixed border, title and close box of
// the classic dialogs, and placed every time it is shown or becomes active at
// its offset from the main window, or centred over it when it has none.
class PlacedDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                    Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowCloseButtonHint;

    // mainWindow may be null: the dialog then stands where the system puts it.
    PlacedDialog(QWidget* mainWindow, std::optional<QPoint> offset);

    QWidget* mainWindow() const { return parentWidget(); }

    // Moves the dialog to its place from the main window.
    void FormActivate();

protected:
    bool event(QEvent* event) override;

private:
    void returnFocus();

    std::optional<QPoint> offset;
};

} // namespace tavimo
