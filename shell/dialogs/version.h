// The program's version, shown to the user as "V" followed by it.
#pragma once

namespace tavimo {

inline constexpr char kVersion[] = "7.3";

} // namespace tavimo
