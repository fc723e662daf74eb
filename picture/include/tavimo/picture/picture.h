// A picture in grey levels, the working bitmap of the export, and the error of
// anything that cannot make or write one. Plain C++: the export dialog and the
// batch encoder share it without any GUI library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimo {

// Black (0) to white (255), one byte a pixel. A bar code's rows repeat: the
// picture keeps each distinct row once (in pixels) and, for every row from the
// top, the index of its content. Rows below firstOwn() are shared templates;
// ownRow() gives a row content of its own before it is drawn on.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // distinct rows, width bytes each
    std::vector<std::uint32_t> rows;  // the content index of each row
    std::uint32_t sharedRows = 0;     // contents 0 to sharedRows - 1 are shared

    // A picture of width x height with every row its own, all white.
    static Picture make(int width, int height) {
        Picture p;
        p.width = width;
        p.height = height;
        p.pixels.assign(std::size_t(width) * std::size_t(height), 255);
        p.rows.resize(std::size_t(height));
        for (int y = 0; y < height; ++y)
            p.rows[std::size_t(y)] = std::uint32_t(y);
        return p;
    }

    const std::uint8_t* row(int y) const {
        return pixels.data() + std::size_t(rows[std::size_t(y)]) * std::size_t(width);
    }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
    std::size_t contents() const { return width > 0 ? pixels.size() / std::size_t(width) : 0; }

    // Row y, with a content of its own (a copy of the shared one it had).
    std::uint8_t* ownRow(int y) {
        std::uint32_t& index = rows[std::size_t(y)];
        if (index < sharedRows) {
            const std::size_t from = std::size_t(index) * std::size_t(width);
            index = std::uint32_t(contents());
            pixels.insert(pixels.end(), pixels.begin() + std::ptrdiff_t(from),
                          pixels.begin() + std::ptrdiff_t(from + std::size_t(width)));
        }
        return pixels.data() + std::size_t(index) * std::size_t(width);
    }

    // Same size and the same pixels, however the rows are kept.
    bool operator==(const Picture& other) const {
        if (width != other.width || height != other.height)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != other.at(x, y))
                    return false;
        return true;
    }
};

// A picture that cannot be made or written; what() is the message for the user
// (UTF-8).
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tavimo
