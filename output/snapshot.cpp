#include "snapshot.h"

#include "usererror.h"

#include <tavimo/units.h>

namespace tavimo {

int parseWidth(const QString& text) {
    int value = 0;
    if (CheckWidth(text.toStdString(), value) == WidthCheck::NotANumber)
        throw UserError(QStringLiteral("'%1' is not a valid whole number").arg(text));
    if (value > kMaxWidth)
        throw UserError(QStringLiteral("The Width %1 is more than the %2 points a bar code can "
                                       "have. Choose a smaller Width.")
                            .arg(value)
                            .arg(kMaxWidth));
    return value;
}

int BarCodeSnapshot::width() const {
    return parseWidth(widthText);
}

} // namespace tavimo
