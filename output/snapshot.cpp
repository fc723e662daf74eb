#include "snapshot.h"

#include "usererror.h"

namespace tavimo {

int parseWidth(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw UserError(QStringLiteral("'%1' is not a valid whole number").arg(text));
    return value;
}

int BarCodeSnapshot::width() const {
    return parseWidth(widthText);
}

} // namespace tavimo
