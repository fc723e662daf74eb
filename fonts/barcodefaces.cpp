#include "barcodefaces.h"

#include <QFontDatabase>
#include <QString>

static void initFontResources() {
    // The resource is compiled into this static library; make sure it is linked.
    Q_INIT_RESOURCE(tavimo_fonts);
}

namespace tavimo {

namespace {

const char* const kGroups[] = {"AB", "ABhr", "C", "Chr"};
const char kHeights[] = {'a', 'b', 'c', 'd', 'e', 'f'};

} // namespace

QStringList barCodeFaceNames() {
    QStringList names;
    for (const char* group : kGroups)
        for (char height : kHeights)
            names << QStringLiteral("Strivane%1 %2").arg(QLatin1String(group), QChar(height));
    return names;
}

int registerBarCodeFaces() {
    // Registering a face twice would list it twice; once all are in, keep the count.
    static int registered = 0;
    if (registered > 0)
        return registered;
    initFontResources();
    for (const char* group : kGroups) {
        for (char height : kHeights) {
            const QString path = QStringLiteral(":/tavimo/fonts/Strivane%1-%2.ttf")
                                     .arg(QLatin1String(group), QChar(height));
            if (QFontDatabase::addApplicationFont(path) >= 0)
                ++registered;
        }
    }
    return registered;
}

} // namespace tavimo
