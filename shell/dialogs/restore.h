// Putting back what the product folder lacks (the tips, the label templates)
// when the user finds it missing, with the set-up step that tavimo-setup runs.
#pragma once

#include <QString>

class QWidget;

namespace tavimo {

// Asks restoreQuestion(missing) and, on Yes, runs the set-up step of
// tavimo-setup on the product folder and settingsFile. A failure is shown as
// a warning that says why and what to do. True when the set-up ran and
// finished.
bool offerRestore(QWidget* mainWindow, const QString& missing, const QString& settingsFile);

// The warning of a set-up step that could not finish, with its reason.
QString restoreFailedMessage(const QString& problem);

} // namespace tavimo
