#include <tavimo/picture/exportchoices.h>
#include <tavimo/modes.h>

#include <algorithm>
#include <cctype>

namespace tavimo {

const ExportResolutionChoice& exportResolution(int dpi) {
    // Looked up from the finest resolution down; 300 dpi is the remaining case.
    for (auto it = kExportResolutions.rbegin(); it != kExportResolutions.rend(); ++it)
        if (it->dpi == dpi)
            return *it;
    return kExportResolutions.front();
}

int exportDpiFromSettings(std::string_view text) {
    for (const ExportResolutionChoice& r : kExportResolutions)
        if (r.settingsText == text)
            return r.dpi;
    return kExportResolutions.front().dpi;
}

const ExportFormatChoice& exportFormat(int filterIndex) {
    for (const ExportFormatChoice& f : kExportFormats)
        if (f.filterIndex == filterIndex)
            return f;
    return kExportFormats[kExportFallbackFilterIndex - 1];
}

int exportFilterFromSettings(std::string_view text) {
    for (const ExportFormatChoice& f : kExportFormats)
        if (f.suffix == text)
            return f.filterIndex;
    return kExportFallbackFilterIndex;
}

std::optional<ImageFormat> formatOfFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "jpeg")
        return ImageFormat::Jpeg;
    for (const ExportFormatChoice& f : kExportFormats)
        if (f.suffix == extension)
            return f.format;
    return std::nullopt;
}

std::string exportFilter() {
    std::string filter;
    for (const ExportFormatChoice& f : kExportFormats) {
        if (!filter.empty())
            filter += '|';
        filter.append(f.filterName).append("|*.").append(f.suffix);
    }
    return filter;
}

std::string exportFileName(std::string_view chosen, int filterIndex) {
    const std::string suffix = "." + std::string(exportFormat(filterIndex).suffix);
    // Only a dot in the file name itself counts, not one in a folder name,
    // nor the leading dot of a hidden file's name (".code" is a name).
    const std::size_t slash = chosen.find_last_of('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.find_last_of('.');
    if (dot != std::string_view::npos && dot > nameStart)
        return std::string(chosen.substr(0, dot)) + suffix;
    return std::string(chosen) + suffix;
}

ExportInput makeExportInput(std::u32string_view fontString, Mode mode, bool humanReadable,
                            char height, int widthPoints, int dpi,
                            std::u32string_view humanReadableText) {
    // The mode table says which faces and line the mode prints with: the
    // subsets' "hr" faces letter the data, the shipping codes and GS1-128
    // print their own line under the bars.
    const ModeInfo& row = InfoOf(mode);
    ExportInput in;
    // The stop character ends the font string: no data or checksum character
    // is ever the stop's, so anything after the first one is the report.
    const std::size_t stop = fontString.find(kStop);
    in.fontString = fontString.substr(0, stop == std::u32string_view::npos ? stop : stop + 1);
    in.family = row.family;
    in.lettering = humanReadable && row.humanReadableFaces;
    in.height = char(std::tolower(static_cast<unsigned char>(height)));
    in.widthPoints = widthPoints;
    in.dpi = exportResolution(dpi).dpi;
    in.humanReadableLine = humanReadable && row.humanReadableLine;
    if (in.humanReadableLine)
        in.humanReadableText = humanReadableText;
    return in;
}

ExportInput makeExportInput(const Encoding& made, Mode mode, bool humanReadable, char height,
                            int widthPoints, int dpi) {
    return makeExportInput(made.fontString, mode, humanReadable, height, widthPoints, dpi,
                           made.humanReadableText);
}

} // namespace tavimo
