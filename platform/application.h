// The application object: an error that escapes an event handler is shown in
// the standard error box and the program goes on.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

namespace tavimo {

// The application's title: the main window's caption and the caption of the
// standard error box. Dialogs carry their own captions alone.
inline constexpr char kApplicationTitle[] = "Zidi v ivo rada 128";

class TavimoApplication : public QApplication {
public:
    TavimoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Qt's own settings (the file dialog's history): kept for the run only.
    QTemporaryDir qtSettings;
};

} // namespace tavimo
