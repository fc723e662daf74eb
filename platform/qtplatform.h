#pragma once

#include "platform.h"

namespace tavimo {

class QtPlatform : public Platform {
public:
    void beep() override;
    void warning(QWidget* mainWindow, const QString& text) override;
    void errorBox(const QString& text) override;
    void shellOpen(const QString& target, const QString& verb,
                   const QString& workingFolder) override;
    QString documentsFolder() override;
    QDate today() override;
};

} // namespace tavimo
