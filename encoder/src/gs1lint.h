// The content checks of GS1 element strings ("linters" of the GS1 Barcode
// Syntax Dictionary), written from the rules of the GS1 General
// Specifications. Shared between the encoder's GS1 source files.
#pragma once

#include <string>
#include <string_view>

#include "tavimo/encoder.h"
#include "tavimo/gs1.h"

namespace tavimo::detail {

// The outcome of one check: on failure, what follows "Error, AI (01) GTIN: "
// in the message, and the kind of the failure.
struct LintFailure {
    std::string text;
    ErrorKind kind = ErrorKind::Gs1Syntax;
};

// Checks piece, one component of an element's data whose characters are all of
// the component's character set. False with failure filled in when it fails.
bool Gs1Lint(Gs1Linter linter, std::u32string_view piece, LintFailure& failure);

} // namespace tavimo::detail
