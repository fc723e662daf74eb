// How the export dialog offers and stores its choices: the save dialog's
// filter (one entry a format, 1-based indexes, the captions users see), the
// file name a filter gives a chosen name, and the settings file's texts of
// the format and the resolution. Plain C++: the settings file reads and
// writes these without the dialog. The formats and resolutions themselves
// are the picture module's (tavimo/picture/exportchoices.h).
#pragma once

#include <tavimo/picture/exportchoices.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo {

// One entry of the save dialog's filter.
struct ExportFilter {
    int index;                // 1-based, as the save dialog counts its filter entries
    std::string_view caption; // "Windows BMP file"
    ImageFormat format;
};

// The four pictures, then the vector files after them.
inline constexpr std::array<ExportFilter, 7> kExportFilters{{
    {1, "Windows BMP file", ImageFormat::Bmp},
    {2, "Windows GIF file", ImageFormat::Gif},
    {3, "Windows JPG file", ImageFormat::Jpeg},
    {4, "Windows PNG file", ImageFormat::Png},
    {5, "PDF file", ImageFormat::Pdf},
    {6, "SVG file", ImageFormat::Svg},
    {7, "EPS file", ImageFormat::Eps},
}};
inline constexpr int kExportInitialFilterIndex = 2;  // GIF
inline constexpr int kExportFallbackFilterIndex = 4; // PNG: what an unknown index or text names

// The entry of a filter index of the table, and the PNG entry for any other index.
const ExportFilter& exportFilter(int index);
// The file suffix of a filter index, without its dot: "gif".
std::string_view exportFilterSuffix(int index);
// The filter index of a format.
int exportFilterIndexOf(ImageFormat format);
// The save dialog's entries in order: "Windows BMP file (*.bmp)", ...
std::vector<std::string> exportFilterEntries();

// The chosen file name with the extension of the selected filter: the part of
// the file name from its last dot on is replaced, or the extension appended.
// The leading dot of a hidden file's name is part of the name: ".code" gives
// ".code.gif", never ".gif".
std::string exportFileName(std::string_view chosen, int filterIndex);

// The settings file's "Format": the filter's suffix; an unknown text names PNG.
int exportFilterFromSettings(std::string_view text);
std::string_view exportFilterSettingsText(int index);
// The settings file's "Resolution": the dpi in digits; an unknown text names
// 300 dpi, and so does an unknown resolution.
int exportDpiFromSettings(std::string_view text);
std::string exportDpiSettingsText(int dpi);

} // namespace tavimo
