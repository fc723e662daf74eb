#include "restore.h"

#include "platform.h"
#include "usersetup.h"

namespace tavimo {

QString restoreFailedMessage(const QString& problem) {
    return QStringLiteral("Putting back what was missing could not finish: %1.\n\n"
                          "Re-install Tavimo (for example: sudo apt-get install --reinstall "
                          "tavimo), then run tavimo-setup in a terminal to finish it.")
        .arg(problem);
}

bool offerRestore(QWidget* mainWindow, const QString& missing, const QString& settingsFile) {
    if (!platform().question(mainWindow, restoreQuestion(missing)))
        return false;
    const UserSetup setup = setUpProductFolder(dataFolder(), productFolder(), settingsFile);
    if (!setup.problem.isEmpty()) {
        platform().warning(mainWindow, restoreFailedMessage(setup.problem));
        return false;
    }
    return true;
}

} // namespace tavimo
