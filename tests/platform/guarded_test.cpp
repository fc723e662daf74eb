// The guard every handler is connected through: an error that escapes a
// handler is shown in the error box and goes no further; a signal's arguments
// reach a handler that takes them.
#include "fakeplatform.h"
#include "guarded.h"

#include <QCheckBox>
#include <QtTest>
#include <stdexcept>

using namespace tavimo;

namespace {

// A window with a handler method, as the program's windows have.
class Handlers : public QObject {
public:
    int runs = 0;
    const char* failWith = nullptr; // "user", "std" or none
    void Click() {
        ++runs;
        if (failWith == QLatin1String("user"))
            throw UserError(QStringLiteral("Bad width"));
        if (failWith == QLatin1String("std"))
            throw std::runtime_error("Disk full");
    }
};

} // namespace

class GuardedTest : public QObject {
    Q_OBJECT

    FakePlatform fake;

private slots:
    void init() { fake.errors.clear(); }

    void methodHandler_data() {
        QTest::addColumn<QString>("failWith");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("runs") << QString() << QStringList();
        QTest::newRow("user error") << "user" << QStringList{"Bad width"};
        QTest::newRow("other error") << "std" << QStringList{"Disk full"};
    }

    // A method connected to a signal with an argument it does not take.
    void methodHandler() {
        QFETCH(QString, failWith);
        QFETCH(QStringList, errors);
        const QByteArray kind = failWith.toLatin1();
        Handlers handlers;
        handlers.failWith = kind.isEmpty() ? nullptr : kind.constData();
        QCheckBox box;
        QObject::connect(&box, &QCheckBox::toggled, &handlers,
                         guarded(&handlers, &Handlers::Click));
        box.setChecked(true);
        QCOMPARE(handlers.runs, 1);
        QCOMPARE(fake.errors, errors);
        guarded(&handlers, &Handlers::Click)(); // called directly, as event filters do
        QCOMPARE(handlers.runs, 2);
    }

    // A function that takes the signal's argument gets it; its error is shown.
    void functionHandler() {
        QCheckBox box;
        QList<bool> seen;
        QObject::connect(&box, &QCheckBox::toggled, &box, guarded([&](bool on) {
            seen << on;
            if (!on)
                throw UserError(QStringLiteral("Switched off"));
        }));
        box.setChecked(true);
        box.setChecked(false);
        QCOMPARE(seen, (QList<bool>{true, false}));
        QCOMPARE(fake.errors, QStringList{"Switched off"});
    }
};

QTEST_MAIN(GuardedTest)
#include "guarded_test.moc"
