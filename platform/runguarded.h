// The guard around the program's handlers.
#pragma once

#include "platform.h"
#include "usererror.h"

#include <exception>

namespace tavimo {

// Runs f; a UserError or other std::exception that escapes it is shown in the
// standard error box. Returns false when f failed.
template <class F> bool runGuarded(F&& f) {
    try {
        f();
        return true;
    } catch (const UserError& e) {
        platform().errorBox(e.text());
    } catch (const std::exception& e) {
        platform().errorBox(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace tavimo
