#pragma once

#include "platform.h"

namespace tavimo {

class QtPlatform : public Platform {
public:
    void beep() override;
    void warning(QWidget* mainWindow, const QString& text) override;
    void errorBox(const QString& text) override;
    // Hands the document to xdg-open, which may run its program in the
    // foreground; it is waited for in the background, and an unsuccessful end
    // is reported through `failed`.
    void shellOpen(const QString& target, const QString& verb, const QString& workingFolder,
                   OpenFailed failed = {}) override;
    QString documentsFolder() override;
    QDate today() override;
};

} // namespace tavimo
