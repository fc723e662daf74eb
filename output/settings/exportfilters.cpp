#include "exportfilters.h"

namespace tavimo {

const ExportFilter& exportFilter(int index) {
    for (const ExportFilter& f : kExportFilters)
        if (f.index == index)
            return f;
    return kExportFilters[kExportFallbackFilterIndex - 1];
}

std::string_view exportFilterSuffix(int index) {
    return suffixOf(exportFilter(index).format);
}

int exportFilterIndexOf(ImageFormat format) {
    for (const ExportFilter& f : kExportFilters)
        if (f.format == format)
            return f.index;
    return kExportFallbackFilterIndex;
}

std::vector<std::string> exportFilterEntries() {
    std::vector<std::string> entries;
    for (const ExportFilter& f : kExportFilters)
        entries.push_back(std::string(f.caption) + " (*." + std::string(suffixOf(f.format)) + ")");
    return entries;
}

std::string exportFileName(std::string_view chosen, int filterIndex) {
    const std::string suffix = "." + std::string(exportFilterSuffix(filterIndex));
    // Only a dot in the file name itself counts, not one in a folder name,
    // nor the leading dot of a hidden file's name (".code" is a name).
    const std::size_t slash = chosen.find_last_of('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.find_last_of('.');
    if (dot != std::string_view::npos && dot > nameStart)
        return std::string(chosen.substr(0, dot)) + suffix;
    return std::string(chosen) + suffix;
}

int exportFilterFromSettings(std::string_view text) {
    for (const ExportFilter& f : kExportFilters)
        if (suffixOf(f.format) == text)
            return f.index;
    return kExportFallbackFilterIndex;
}

std::string_view exportFilterSettingsText(int index) {
    return exportFilterSuffix(index);
}

int exportDpiFromSettings(std::string_view text) {
    for (const ExportResolutionChoice& r : kExportResolutions)
        if (std::to_string(r.dpi) == text)
            return r.dpi;
    return kExportResolutions.front().dpi;
}

std::string exportDpiSettingsText(int dpi) {
    return std::to_string(exportResolution(dpi).dpi);
}

} // namespace tavimo
