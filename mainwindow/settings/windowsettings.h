// The main window's part of the settings file as plain values: the window
// collects them for saving and applies them when they are restored.
#pragma once

#include "tavimo/encoder.h"

#include <QPoint>
#include <QString>

namespace tavimo {

struct WindowSettings {
    Mode mode = Mode::SubsetB; // one of the six mode buttons
    bool humanReadable = true;
    bool uccEan = false;
    char heightLetter = 'd';              // 'a' to 'f'
    QString width = QStringLiteral("24"); // the Width box's text
    bool showChecksum = false;
    bool noQuotes = false;
    QString data = QStringLiteral("Bar Code");
    QPoint frame; // the frame's top-left corner, title bar included
};

} // namespace tavimo
