// The faces of the dialogs' texts: the main window's pixel fonts, so that the
// captions fit the dialogs' fixed places.
#pragma once

#include <QFont>
#include <QString>

namespace tavimo::dialogs {

inline QFont pixelFont(int pixels, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace tavimo::dialogs
