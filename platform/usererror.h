// The error that a handler throws to stop and tell the user why.
#pragma once

#include <QString>
#include <stdexcept>

namespace tavimo {

// An error that ends the running handler and is shown in the application's
// standard error box, after which the program goes on.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace tavimo
