#include "application.h"

#include "platform.h"

namespace tavimo {

TavimoApplication::TavimoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TavimoApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tavimo
