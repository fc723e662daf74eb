// A picture in grey levels, the working bitmap of the export, and the error of
// anything that cannot make or write one. Plain C++: the export dialog and the
// batch encoder share it without any GUI library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimo {

// Black (0) to white (255), one byte a pixel, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const std::uint8_t* row(int y) const {
        return pixels.data() + std::size_t(y) * std::size_t(width);
    }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
    bool operator==(const Picture&) const = default;
};

// A picture that cannot be made or written; what() is the message for the user
// (UTF-8).
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tavimo
