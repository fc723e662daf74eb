// Drives a main window through its controls, found by object name, as a
// user does.
#pragma once

#include "fakeplatform.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace tavimo::test {

class FormDriver {
public:
    FakePlatform fake;
    std::unique_ptr<MainWindow> form;

    void open() {
        fake.errors.clear();
        fake.beeps = 0;
        form = std::make_unique<MainWindow>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->updateInfoPanel();
    }

    template <class T = QWidget> T* w(const char* name) const {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void click(const char* name) { QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton); }
    // Checks a radio button or sets a check box the way a user does.
    void set(const char* name, bool on) {
        auto* b = w<QAbstractButton>(name);
        if (b->isChecked() != on)
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCOMPARE(b->isChecked(), on);
    }
    void setData(const QString& text) { w<QLineEdit>("dataEdit")->setText(text); }
    void make() { click("makeButton"); }
    QTextEdit* preview() const { return w<QTextEdit>("preview"); }
    QWidget* focused() const { return QApplication::focusWidget(); }
};

} // namespace tavimo::test
