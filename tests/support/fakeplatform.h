// A platform for tests: records what the program asked of the desktop.
#pragma once

#include "platform.h"

#include <QFile>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tavimo {

// A job sent to a print queue: the command that would have run, and the
// PDF file it would have sent, read when it was sent.
struct SentPrintJob {
    PrintJob job;
    QStringList command; // the program, then its arguments
    QByteArray pdf;
};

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
    QString printQueue(const QPrinter& printer) override {
        return queue.isEmpty() ? printerQueue(printer) : queue;
    }
    QString printPdf(const PrintJob& job) override {
        QFile file(job.file);
        SentPrintJob sent{job, QStringList{kPrintCommand} + printCommandArguments(job),
                          file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()};
        printJobs.push_back(std::move(sent));
        return printFailure;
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
    // The print queue the print dialog chose, whatever the printer says (a
    // test has no system printers); empty: the printer's own.
    QString queue;
    // The jobs sent to print queues, in order (printPdf may be called from
    // a worker thread; read them once the run has ended).
    std::vector<SentPrintJob> printJobs;
    // When set, every print queue refuses its job with this message.
    QString printFailure;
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
