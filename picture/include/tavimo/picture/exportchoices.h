// The choices a bar code picture or vector file is made with, in one table
// each: the resolutions with their scale factors and margins, and the file
// formats with their suffixes. One factory makes the renderer's input from a
// made bar code and the options; the export dialog, tavimo-encode, the
// benchmark and the tests all use it. How the export dialog offers and stores
// these (its filter's captions and indexes, the settings file's texts) is the
// dialog's own (output/exportfilters.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavimo/encoder.h>
#include <tavimo/madebarcode.h>

namespace tavimo {

enum class ImageFormat { Bmp, Gif, Jpeg, Png, Pdf, Svg, Eps };

// PDF, SVG and EPS are drawn as vectors (vectorwriter.h), the others as pixels.
constexpr bool isVectorFormat(ImageFormat f) {
    return f == ImageFormat::Pdf || f == ImageFormat::Svg || f == ImageFormat::Eps;
}

// One resolution: scale factor and margins in pixels.
struct ExportResolutionChoice {
    int dpi;
    int factor;     // Width box points times factor = bar code font points
    int left;       // c: left margin; the right margin is E - c
    int extraWidth; // E: added to the bar code's width
    int top;        // b: top margin (height A: b / 2)
    int bottom;     // a: bottom allowance
    int extraDepth; // added below for height A with the human-readable line
};

inline constexpr std::array<ExportResolutionChoice, 4> kExportResolutions{{
    {300, 4, 20, 40, 10, 10, 25},
    {600, 8, 40, 80, 20, 20, 50},
    {900, 12, 60, 120, 30, 40, 75},
    {1200, 16, 80, 160, 40, 60, 100},
}};
inline constexpr int kExportDefaultDpi = 600;

// The row of 1200, 900 or 600 dpi, and of 300 dpi for any other value.
const ExportResolutionChoice& exportResolution(int dpi);

// One file format and the suffix its files are written with.
struct ImageFormatSuffix {
    ImageFormat format;
    std::string_view suffix; // "bmp"
};

// The four pictures, then the vector files after them.
inline constexpr std::array<ImageFormatSuffix, 7> kImageFormats{{
    {ImageFormat::Bmp, "bmp"},
    {ImageFormat::Gif, "gif"},
    {ImageFormat::Jpeg, "jpg"},
    {ImageFormat::Png, "png"},
    {ImageFormat::Pdf, "pdf"},
    {ImageFormat::Svg, "svg"},
    {ImageFormat::Eps, "eps"},
}};

// The suffix a format's files are written with, without its dot.
std::string_view suffixOf(ImageFormat format);
// The format of a file name's extension (.bmp, .gif, .jpg, .jpeg, .png, .pdf,
// .svg, .eps, in any case), if it names one.
std::optional<ImageFormat> formatOfFileName(std::string_view path);

// What the renderer draws: plain values, taken when the picture is made.
struct ExportInput {
    std::vector<std::uint8_t> symbols; // the symbol values, start to stop: the bars
    std::u32string fontString;         // the same symbols as the faces' characters (the lettering)
    Family family = Family::AB;        // the face's character map
    bool lettering = false;            // an "hr" face: text under the data glyphs
    char height = 'd';                 // the height letter 'a' to 'f'
    int widthPoints = 0;               // the Width box value
    int dpi = kExportDefaultDpi;
    bool humanReadableLine = false; // SCC-14 or SSCC-18 with "Human readable"
    std::u32string humanReadableText;
    // The lettering and the line antialiased in greys (a 2-bit PNG); else
    // black and white, hinted for the picture's size (a 1-bit PNG).
    bool greyText = false;
};

// The renderer's input for a bar code made by the window's Make, from the
// window's look now: "Human readable", the height letter, the Width value and
// the resolution. The font string, its family and the line come from the
// made bar code; the mode table says which faces and line its mode prints
// with.
ExportInput makeExportInput(const MadeBarCode& made, bool humanReadable, char height,
                            int widthPoints, int dpi);
// The same for an encoding in mode (tavimo-encode, the benchmarks).
ExportInput makeExportInput(const Encoding& made, Mode mode, bool humanReadable, char height,
                            int widthPoints, int dpi);

} // namespace tavimo
