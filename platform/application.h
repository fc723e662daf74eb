// The application object: an error that escapes an event handler is shown in
// the standard error box and the program goes on.
#pragma once

#include <QApplication>

namespace tavimo {

class TavimoApplication : public QApplication {
public:
    TavimoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tavimo
