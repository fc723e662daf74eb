// A platform for tests: records what the program asked of the desktop.
#pragma once

#include "platform.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tavimo {

struct ShellRequest {
    QString target;
    QString verb;
    QString workingFolder;
};

class FakePlatform : public Platform {
public:
    FakePlatform() { setPlatform(this); }
    ~FakePlatform() override { setPlatform(nullptr); }

    void beep() override { ++beeps; }
    void warning(QWidget*, const QString& text) override { warnings << text; }
    void information(QWidget*, const QString& text) override { informations << text; }
    void errorBox(const QString& text) override { errors << text; }
    bool question(QWidget*, const QString& text) override {
        questions << text;
        return answers.empty() ? answerYes : answers.takeFirst();
    }
    void shellOpen(const QString& target, const QString& verb, const QString& workingFolder,
                   OpenFailed failed = {}) override {
        opened.push_back({target, verb, workingFolder});
        if (openFails && failed)
            failed(*openFails);
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override {
        ++printDialogs;
        return printerChoice && printerChoice(printer);
    }
    QString documentsFolder() override { return documents; }
    QString dataFolder() override { return data.isEmpty() ? Platform::dataFolder() : data; }
    QDate today() override { return date; }

    int beeps = 0;
    QStringList warnings;
    QStringList informations;
    QStringList errors;
    int printDialogs = 0;
    // Plays the user in the print dialog: sets up the printer and returns
    // true to print, false to cancel. Unset: every print dialog is cancelled.
    std::function<bool(QPrinter&)> printerChoice;
    QStringList questions;
    // The answers to the next questions, in order; answerYes once they run out.
    QList<bool> answers;
    bool answerYes = true;
    std::vector<ShellRequest> opened;
    // When set, every open fails for this reason.
    std::optional<OpenFailure> openFails;
    QString documents;
    QString data; // empty: the real data folder
    QDate date{2026, 12, 15};
};

} // namespace tavimo
