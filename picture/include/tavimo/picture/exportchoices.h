// The choices of the export, in one table each: the resolutions with their
// scale factors and margins, and the picture formats with their save-dialog
// filter entry, file suffix, writer and settings text. One factory makes the
// renderer's input from a made bar code and the options; the export dialog,
// tavimo-encode, the benchmark and the tests all use it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <tavimo/encoder.h>

namespace tavimo {

enum class ImageFormat { Bmp, Gif, Jpeg, Png, Pdf, Svg, Eps };

// PDF, SVG and EPS are drawn as vectors (vectorwriter.h), the others as pixels.
constexpr bool isVectorFormat(ImageFormat f) {
    return f == ImageFormat::Pdf || f == ImageFormat::Svg || f == ImageFormat::Eps;
}

// One resolution: scale factor and margins in pixels.
struct ExportResolutionChoice {
    int dpi;
    std::string_view settingsText; // the settings file's "Resolution"
    int factor;                    // Width box points times factor = bar code font points
    int left;                      // c: left margin; the right margin is E - c
    int extraWidth;                // E: added to the bar code's width
    int top;                       // b: top margin (height A: b / 2)
    int bottom;                    // a: bottom allowance
    int extraDepth;                // added below for height A with the human-readable line
};

inline constexpr std::array<ExportResolutionChoice, 4> kExportResolutions{{
    {300, "300", 4, 20, 40, 10, 10, 25},
    {600, "600", 8, 40, 80, 20, 20, 50},
    {900, "900", 12, 60, 120, 30, 40, 75},
    {1200, "1200", 16, 80, 160, 40, 60, 100},
}};
inline constexpr int kExportDefaultDpi = 600;

// The row of 1200, 900 or 600 dpi, and of 300 dpi for any other value.
const ExportResolutionChoice& exportResolution(int dpi);
// The dpi that a settings text names; 300 for an unknown text.
int exportDpiFromSettings(std::string_view text);

// One picture format: its entry of the save dialog's filter (1-based index),
// file suffix and settings text.
struct ExportFormatChoice {
    int filterIndex;
    std::string_view filterName; // "Windows BMP file"
    std::string_view suffix;     // "bmp", also the settings file's "Format"
    ImageFormat format;
};

// The four pictures, then the vector files after them.
inline constexpr std::array<ExportFormatChoice, 7> kExportFormats{{
    {1, "Windows BMP file", "bmp", ImageFormat::Bmp},
    {2, "Windows GIF file", "gif", ImageFormat::Gif},
    {3, "Windows JPG file", "jpg", ImageFormat::Jpeg},
    {4, "Windows PNG file", "png", ImageFormat::Png},
    {5, "PDF file", "pdf", ImageFormat::Pdf},
    {6, "SVG file", "svg", ImageFormat::Svg},
    {7, "EPS file", "eps", ImageFormat::Eps},
}};
inline constexpr int kExportInitialFilterIndex = 2;  // GIF
inline constexpr int kExportFallbackFilterIndex = 4; // PNG: what an unknown index or text names
inline constexpr std::string_view kExportDefaultSuffix = "gif";

// The row of a filter index of the table, and the PNG row for any other index.
const ExportFormatChoice& exportFormat(int filterIndex);
// The filter index a settings text names; PNG's for an unknown text.
int exportFilterFromSettings(std::string_view text);
// The format of a file name's extension (.bmp, .gif, .jpg, .jpeg, .png, .pdf,
// .svg, .eps, in any case), if it names one.
std::optional<ImageFormat> formatOfFileName(std::string_view path);

// The save dialog's filter: "Windows BMP file|*.bmp|...|EPS file|*.eps".
std::string exportFilter();

// The chosen file name with the extension of the selected filter: the part of
// the file name from its last dot on is replaced, or the extension appended.
// The leading dot of a hidden file's name is part of the name: ".code" gives
// ".code.gif", never ".gif".
std::string exportFileName(std::string_view chosen, int filterIndex);

// What the renderer draws: plain values, taken when the picture is made.
struct ExportInput {
    std::u32string fontString;  // start, data, checksum, stop; never the checksum report
    Family family = Family::AB; // the face's character map
    bool lettering = false;     // an "hr" face: text under the data glyphs
    char height = 'd';          // the height letter 'a' to 'f'
    int widthPoints = 0;        // the Width box value
    int dpi = kExportDefaultDpi;
    bool humanReadableLine = false; // SCC-14 or SSCC-18 with "Human readable"
    std::u32string humanReadableText;
    // The lettering and the line antialiased in greys (a 2-bit PNG); else
    // black and white, hinted for the picture's size (a 1-bit PNG).
    bool greyText = false;
};

// The renderer's input for a bar code made in mode, from the options of the
// window (or the command line): "Human readable", the height letter, the
// Width value and the resolution. fontString is the font string box's text;
// a checksum report after the stop character is left out.
ExportInput makeExportInput(std::u32string_view fontString, Mode mode, bool humanReadable,
                            char height, int widthPoints, int dpi,
                            std::u32string_view humanReadableText);
ExportInput makeExportInput(const Encoding& made, Mode mode, bool humanReadable, char height,
                            int widthPoints, int dpi);

} // namespace tavimo
