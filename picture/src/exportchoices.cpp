/*
 * Turns a made bar code and the export choices into the ExportInput the renderers read, and looks
 * up resolutions and file formats in their tables. Both makeExportInput overloads end in one
 * helper, so the two sources follow the same rules. Nothing here keeps state between calls.
 */
#include <tavimo/modes.h>
#include <tavimo/picture/exportchoices.h>

#include <algorithm>
#include <cctype>

namespace tavimo {

const ExportResolutionChoice& exportResolution(int dpi) {
    // Looked up from the finest resolution down; 300 dpi is the remaining case.
    for (auto it = kExportResolutions.rbegin(); it != kExportResolutions.rend(); ++it)
        if (it->dpi == dpi)
            return *it;
    // An unlisted dpi gets the first row, not an error; exportInputOf stores that row's own dpi,
    // so the layout's later lookup finds the same row.
    return kExportResolutions.front();
}

std::string_view suffixOf(ImageFormat format) {
    for (const ImageFormatSuffix& f : kImageFormats)
        if (f.format == format)
            return f.suffix;
    return {};
}

std::optional<ImageFormat> formatOfFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "out.d/code" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "jpeg")
        return ImageFormat::Jpeg;
    for (const ImageFormatSuffix& f : kImageFormats)
        if (f.suffix == extension)
            return f.format;
    return std::nullopt;
}

namespace {

ExportInput exportInputOf(std::vector<std::uint8_t> symbols, std::u32string_view fontString,
                          Family family, Mode mode, bool humanReadable, char height,
                          int widthPoints, int dpi, std::u32string_view humanReadableText) {
    // The mode table says which faces and line the mode prints with: the
    // subsets' "hr" faces letter the data, the shipping codes and GS1-128
    // print their own line under the bars.
    const ModeInfo& row = InfoOf(mode);
    ExportInput in;
    in.symbols = std::move(symbols);
    in.fontString = fontString;
    in.family = family;
    in.lettering = humanReadable && row.humanReadableFaces;
    // The renderer counts heights from 'a' and draws anything else as 'd', so an 'E' left in upper
    // case would get the wrong bars.
    in.height = char(std::tolower(static_cast<unsigned char>(height)));
    in.widthPoints = widthPoints;
    in.dpi = exportResolution(dpi).dpi;
    in.humanReadableLine = humanReadable && row.humanReadableLine;
    if (in.humanReadableLine)
        in.humanReadableText = humanReadableText;
    return in;
}

} // namespace

ExportInput makeExportInput(const MadeBarCode& made, bool humanReadable, char height,
                            int widthPoints, int dpi) {
    return exportInputOf(made.symbols, made.fontString, made.family, made.options.mode,
                         humanReadable, height, widthPoints, dpi, made.humanReadableText);
}

ExportInput makeExportInput(const Encoding& made, Mode mode, bool humanReadable, char height,
                            int widthPoints, int dpi) {
    // The layout throws PictureError unless there is one symbol value for each character of the
    // font string.
    return exportInputOf(SymbolValuesOf(made), made.fontString, made.family, mode, humanReadable,
                         height, widthPoints, dpi, made.humanReadableText);
}

} // namespace tavimo
