// A platform for tests: records what the program asked of the desktop.
#pragma once

#include "platform.h"

#include <QStringList>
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
    void errorBox(const QString& text) override { errors << text; }
    void shellOpen(const QString& target, const QString& verb,
                   const QString& workingFolder) override {
        opened.push_back({target, verb, workingFolder});
    }
    QString documentsFolder() override { return documents; }
    QDate today() override { return date; }

    int beeps = 0;
    QStringList warnings;
    QStringList errors;
    std::vector<ShellRequest> opened;
    QString documents;
    QDate date{2026, 12, 15};
};

} // namespace tavimo
