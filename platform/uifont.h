#pragma once

#include <QFont>

namespace tavimo {

// The face of the windows' captions, at a height in pixels. The classic
// "MS Sans Serif" is not found on Linux desktops; Liberation Sans has Arial's
// metrics, which fit the captions at the windows' fixed places.
QFont uiFont(int pixels, bool bold = false);

} // namespace tavimo
