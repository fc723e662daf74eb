// The real desktop: xdg-open, the XDG documents folder and the system clock.
#pragma once

#include "desktop.h"

namespace tavimo {

class QtDesktop : public Desktop {
public:
    // Hands the document to xdg-open, which may run its program in the
    // foreground; it is waited for in the background, and an unsuccessful end
    // is reported through `failed`.
    void shellOpen(const QString& target, const QString& verb, const QString& workingFolder,
                   OpenFailed failed = {}) override;
    QString documentsFolder() override;
    QDate today() override;
};

} // namespace tavimo
