// Printing through the system's print queues. On Linux a printer is a CUPS
// queue, and CUPS takes PDF for every queue (its filters turn it into what
// the printer speaks), so a program that writes its pages as PDF sends that
// file to the queue with lp, the vector pages as they are, rather than
// pictures of them. Qt Core only: the command runs without widgets.
#pragma once

#include <QString>
#include <QStringList>

namespace tavimo {

// A PDF file for one of the system's print queues.
struct PrintJob {
    QString queue; // the queue's name, as QPrinter::printerName() gives it
    QString file;  // the PDF file
    QString title; // the job's name in the queue
    int copies = 1;
    bool collate = true; // copies as 1 2 3, 1 2 3 rather than 1 1, 2 2, 3 3
    QStringList options; // further CUPS options, each "name=value"
};

// The command that sends a job, and its arguments for job:
// lp -d QUEUE -n COPIES [-o collate=true|false] [-t TITLE] [-o OPTION]... -- FILE
inline const QString kPrintCommand = QStringLiteral("lp");
QStringList printCommandArguments(const PrintJob& job);

// Runs the print command for job (an argument list, no shell) and waits for
// it. Returns an empty text when the queue took the job; otherwise what went
// wrong, a sentence for the user that names the queue: the command missing,
// or its own message when it failed. The file may be removed once it has
// returned (lp hands the queue a copy). May be called from any thread.
QString sendToPrintQueue(const PrintJob& job);

} // namespace tavimo
