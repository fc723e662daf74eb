// The one way handlers are connected: an error that escapes a handler ends it
// and is shown in the standard error box instead of reaching Qt's event loop.
//
//     connect(button, &QPushButton::clicked, this, guarded(this, &LabelTemplateDialog::openLabelDialog));
//     connect(box, &QCheckBox::toggled, this, guarded([this](bool on) { ... }));
#pragma once

#include "runguarded.h"

#include <concepts>
#include <functional>
#include <utility>

namespace tavimo {

// A callable that runs F under runGuarded with the arguments it can take;
// signals with more arguments than F takes pass the first ones only, as Qt
// does for any functor.
template <class F> struct Guarded {
    F f;
    template <class... A>
    requires std::invocable<F&, A...>
    void operator()(A&&... args) {
        runGuarded([&] { std::invoke(f, std::forward<A>(args)...); });
    }
};

template <class F> Guarded<F> guarded(F f) {
    return {std::move(f)};
}

// The handler method of object, guarded; it takes none of the signal's
// arguments.
template <class T> auto guarded(T* object, void (T::*handler)()) {
    return guarded([object, handler] { (object->*handler)(); });
}

} // namespace tavimo
