// The checks of the fuzz targets. A failed CHECK reports what failed and what
// was being checked (g_context) and leaves the function; under libFuzzer it
// aborts, over fixed seeds the run goes on and ends after twenty failures.
// Define TAVIMO_FUZZ_NAME, the program's name in reports, before including.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string g_context;                // what is being checked
[[maybe_unused]] inline long g_failures = 0; // failed checks so far
[[maybe_unused]] inline long g_encoded = 0;  // successful encodings checked

inline void Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n  %s\n", TAVIMO_FUZZ_NAME, what, g_context.c_str());
#ifdef TAVIMO_LIBFUZZER
    std::abort();
#else
    if (++g_failures > 20)
        std::exit(1);
#endif
}

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            Fail(#cond);                                                                           \
            return;                                                                                \
        }                                                                                          \
    } while (0)
