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

double labelMargin(const Product& product, const LabelStyle& style) {
    if (style.margin >= 0)
        return style.margin;
    return product.markupMargin >= 0 ? product.markupMargin : kDefaultMargin;
}

std::string layoutLabel(const Product& product, const LabelStyle& style, const LabelRect& rect,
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
        return e.what();
    }
    const double dot = style.dpi > 0 ? kPointsPerInch / style.dpi : 0;
    double module = 0;
    if (style.module > 0) {
        module = dot > 0 ? std::max(1.0, std::round(style.module / dot)) * dot : style.module;
        if (module * total > width + 1e-6)
            return "the bar code needs " + mm(module * total) + " (" + std::to_string(total) +
                   " modules with the quiet zones, at the module " + mm(module) +
                   "); the label's printable width is " + mm(width);
    } else {
        module = width > 0 ? width / total : 0;
        if (dot > 0)
            module = std::floor(module / dot + 1e-9) * dot;
        if (module < style.minModule - 1e-9) {
            double smallest = style.minModule;
            if (dot > 0)
                smallest = std::ceil(smallest / dot - 1e-9) * dot;
            return "the bar code needs " + mm(smallest * total) + " (" + std::to_string(total) +
                   " modules with the quiet zones, at the smallest module " + mm(smallest) +
                   "); the label's printable width is " + mm(std::max(width, 0.0));
        }
    }

    const double pitch = style.textSize * kLineSpacing;
    const double textBlock =
        lines.empty() ? 0 : style.textSize * kTextGap + pitch * double(lines.size());
    double barHeight =
        style.barHeight > 0 ? style.barHeight : std::min(height - textBlock, kMaxDefaultBarHeight);
    if (barHeight < kMinBarHeight - 1e-9 || barHeight + textBlock > height + 1e-6)
        return "the label's printable height " + mm(std::max(height, 0.0)) + " leaves " +
               mm(std::max(height - textBlock, 0.0)) + " for the bars, less than " +
               mm(style.barHeight > 0 ? style.barHeight : kMinBarHeight);

    try {
        out.barCode = vectorLayout(input, module, barHeight);
    } catch (const PictureError& e) {
        return e.what();
    }
    const double block = barHeight + textBlock;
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
    return {};
}

} // namespace tavimo::labels
