#include <tavimo/labels/layout.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavimo::labels {

namespace {

std::string mm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f mm", points / kPointsPerMm);
    return text;
}

constexpr double kLineSpacing = 1.2; // line pitch over the text size
constexpr double kTextGap = 0.2;     // room between bars and text, in text sizes
constexpr double kMinBarHeight = 3 * kPointsPerMm;
constexpr double kMaxDefaultBarHeight = kPointsPerInch;
// With the printer's dots known every bar edge stands on its grid of dots;
// but a PDF holds coordinates in steps of 1/256 point (Cairo's fixed point),
// so an edge may come out a hair outside its dot, and a rasteriser that fills
// every pixel a shape touches (Ghostscript, PostScript printers) then adds a
// whole dot. Each bar is narrowed by this much, a little over one step each
// side, which keeps both edges inside.
constexpr double kDotGridReduction = 2.5 / 256;

} // namespace

void LabelDrawing::move(double dx, double dy) {
    rect.x += dx;
    rect.y += dy;
    x += dx;
    y += dy;
    for (TextLine& line : lines) {
        line.centreX += dx;
        line.baselineY += dy;
    }
}

void LabelDrawing::snapToDots(double dot) {
    const double dx = std::round(x / dot) * dot - x;
    const double dy = std::round(y / dot) * dot - y;
    x += dx;
    y += dy;
    for (TextLine& line : lines) {
        line.centreX += dx;
        line.baselineY += dy;
    }
}

double labelMargin(const Product& product, const LabelStyle& style) {
    if (style.margin >= 0)
        return style.margin;
    return product.markupMargin >= 0 ? product.markupMargin : kDefaultMargin;
}

namespace {

// A bar code of one data character with its quiet zones: the narrowest there is.
int shortestSymbolModules(int quietModules) {
    return 11 + 11 + 11 + 13 + 2 * quietModules; // start, one character, checksum, stop
}

// The room the text lines take under the bars.
double textBlock(const LabelStyle& style, std::size_t lineCount) {
    return lineCount == 0 ? 0
                          : style.textSize * kTextGap + style.textSize * kLineSpacing *
                                                            double(lineCount);
}

// The bar height the style gives within height, or a negative number when
// none fits; why then says so.
double barHeightIn(const LabelStyle& style, double height, std::size_t lineCount,
                   std::string* why) {
    const double text = textBlock(style, lineCount);
    const double barHeight =
        style.barHeight > 0 ? style.barHeight : std::min(height - text, kMaxDefaultBarHeight);
    if (barHeight < kMinBarHeight - 1e-9 || barHeight + text > height + 1e-6) {
        if (why)
            *why = "the label's printable height " + mm(std::max(height, 0.0)) + " leaves " +
                   mm(std::max(height - text, 0.0)) + " for the bars, less than " +
                   mm(style.barHeight > 0 ? style.barHeight : kMinBarHeight);
        return -1;
    }
    return barHeight;
}

} // namespace

void checkLabelRoom(const Product& product, const LabelStyle& style, std::size_t lineCount) {
    const double margin = labelMargin(product, style);
    const double width = product.labelWidth - 2 * margin;
    const double height = product.labelHeight - 2 * margin;
    if (width <= 0 || height <= 0)
        throw LabelsError("the margin " + mm(margin) + " leaves no room on the " +
                          product.name() + "'s labels of " + mm(product.labelWidth) + " x " +
                          mm(product.labelHeight) + " (--margin)");
    std::string why;
    if (barHeightIn(style, height, lineCount, &why) < 0)
        throw LabelsError(why + " (--bar-height, --text-size, --margin or fewer text lines)");
    if (style.module > 0) {
        const int shortest = shortestSymbolModules(style.quietModules);
        if (style.module * shortest > width + 1e-6)
            throw LabelsError("the module " + mm(style.module) + " is too wide for the " +
                              product.name() + "'s labels: the shortest bar code (" +
                              std::to_string(shortest) + " modules with the quiet zones) needs " +
                              mm(style.module * shortest) + ", the printable width is " +
                              mm(width) + " (--module)");
    }
}

LabelStatus layoutLabel(const Product& product, const LabelStyle& style, const LabelRect& rect,
                        const Encoding& encoding, const std::vector<std::string>& lines,
                        LabelDrawing& out) {
    out.rect = rect;
    out.blank = true;
    out.lines.clear();
    const double margin = labelMargin(product, style);
    const double left = rect.x + margin;
    const double top = rect.y + margin;
    const double width = rect.width - 2 * margin;
    const double height = rect.height - 2 * margin;

    // The symbol's modules with its quiet zones, as the vector writer draws it.
    ExportInput input;
    input.fontString = encoding.fontString;
    input.family = encoding.family;
    int total = 0;
    try {
        total = symbolModules(input.fontString, input.family).modules;
    } catch (const PictureError& e) {
        return LabelStatus::failed(e.what());
    }
    const double dot = style.dpi > 0 ? kPointsPerInch / style.dpi : 0;
    double module = 0;
    if (style.module > 0) {
        module = dot > 0 ? std::max(1.0, std::round(style.module / dot)) * dot : style.module;
        if (module * total > width + 1e-6)
            return LabelStatus::failed(
                "the bar code needs " + mm(module * total) + " (" + std::to_string(total) +
                " modules with the quiet zones, at the module " + mm(module) +
                "); the label's printable width is " + mm(width));
    } else {
        module = width > 0 ? width / total : 0;
        if (dot > 0)
            module = std::floor(module / dot + 1e-9) * dot;
        if (module < style.minModule - 1e-9) {
            double smallest = style.minModule;
            if (dot > 0)
                smallest = std::ceil(smallest / dot - 1e-9) * dot;
            return LabelStatus::failed(
                "the bar code needs " + mm(smallest * total) + " (" + std::to_string(total) +
                " modules with the quiet zones, at the smallest module " + mm(smallest) +
                "); the label's printable width is " + mm(std::max(width, 0.0)));
        }
    }

    std::string why;
    double barHeight = barHeightIn(style, height, lines.size(), &why);
    if (barHeight < 0)
        return LabelStatus::failed(why);
    if (dot > 0)
        barHeight = std::max(dot, std::floor(barHeight / dot + 1e-9) * dot);

    try {
        out.barCode = vectorLayout(input, module, barHeight, dot > 0 ? kDotGridReduction : 0);
    } catch (const PictureError& e) {
        return LabelStatus::failed(e.what());
    }
    const double block = barHeight + textBlock(style, lines.size());
    const double pitch = style.textSize * kLineSpacing;
    out.blank = false;
    out.x = left + (width - out.barCode.width) / 2;
    out.y = top + (height - block) / 2;
    double baseline = out.y + barHeight + style.textSize * kTextGap;
    for (const std::string& text : lines) {
        baseline += pitch;
        // The baseline sits a fifth of the pitch above the line's bottom.
        out.lines.push_back(
            {text, left + width / 2, baseline - pitch * 0.25, style.textSize, width});
    }
    if (dot > 0)
        out.snapToDots(dot);
    return {};
}

} // namespace tavimo::labels
