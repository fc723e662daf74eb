// Every window's caption, as the program sets it up and as the X server
// holds it for the window manager: the caption alone, with no application
// name appended.
#include "application.h"
#include "fakeplatform.h"
#include "program.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace tavimo;

class CaptionsTest : public QObject {
    Q_OBJECT

private slots:
    void captions() {
        FakePlatform fake; // the tip dialog's warnings are recorded, not shown
        Program program;
        program.window.startUp = [] {}; // no tip of the day over the windows
        const struct {
            QWidget* window;
            const char* caption;
        } windows[] = {
            {&program.window, "Zidi v ivo rada 128"},
            {&program.clipboardWarning, "Clip Board Warning"},
            {&program.tip, "Tip of the Day"},
            {&program.about, "About"},
            {&program.labelDialog, "Label Printing"},
            {&program.exportDialog, "Convert to bmp, gif, jpg, or png"},
            {&program.reminder, "Update"},
        };
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        for (const auto& w : windows) {
            QCOMPARE(w.window->windowTitle(), QString::fromUtf8(w.caption));
            if (!x11)
                continue;
            QVERIFY2(!xprop.isEmpty(), "xprop (x11-utils) is needed");
            w.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.window));
            QProcess p;
            p.start(xprop, {QStringLiteral("-id"), QString::number(w.window->winId()),
                            QStringLiteral("_NET_WM_NAME")});
            QVERIFY(p.waitForFinished(10000) && p.exitCode() == 0);
            const QString shown = QString::fromUtf8(p.readAllStandardOutput());
            QCOMPARE(shown, QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"\n")
                                .arg(QString::fromUtf8(w.caption)));
            w.window->hide();
        }
        if (!x11)
            QSKIP("captions on the X server: needs QT_QPA_PLATFORM=xcb");
    }
};

int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
    CaptionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "captions_test.moc"
