#include "snapshot.h"

#include "usererror.h"

namespace tavimo {

WidthEntry readWidth(const QString& text) {
    WidthEntry width;
    width.text = text;
    width.check = CheckWidth(text.toStdString(), width.points);
    return width;
}

int WidthEntry::value() const {
    if (check == WidthCheck::NotANumber)
        throw UserError(QStringLiteral("'%1' is not a valid whole number").arg(text));
    if (points > kMaxWidth)
        throw UserError(QStringLiteral("The Width %1 is more than the %2 points a bar code can "
                                       "have. Choose a smaller Width.")
                            .arg(points)
                            .arg(kMaxWidth));
    return points;
}

int parseWidth(const QString& text) {
    return readWidth(text).value();
}

} // namespace tavimo
