#pragma once

#include "platform.h"
#include "qtdesktop.h"

#include <utility>

namespace tavimo {

// The real platform: Qt's beep and message boxes over the real desktop.
class QtPlatform : public Platform {
public:
    void beep() override;
    void warning(QWidget* mainWindow, const QString& text) override;
    void information(QWidget* mainWindow, const QString& text) override;
    void errorBox(const QString& text) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    QString printQueue(const QPrinter& printer) override { return printerQueue(printer); }
    QString printPdf(const PrintJob& job) override { return sendToPrintQueue(job); }
    bool question(QWidget* parent, const QString& text) override;

    void shellOpen(const QString& target, const QString& verb, const QString& workingFolder,
                   OpenFailed failed = {}) override {
        real.shellOpen(target, verb, workingFolder, std::move(failed));
    }
    QString documentsFolder() override { return real.documentsFolder(); }
    QDate today() override { return real.today(); }

private:
    QtDesktop real;
};

} // namespace tavimo
