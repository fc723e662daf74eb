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
// ... or 33 modules when that is more, so that large modules get bars in
// proportion (GS1 logistic labels: 31.75 mm at 0.96 mm).
constexpr double kDefaultBarHeightModules = 33;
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
    area.x += dx;
    area.y += dy;
    x += dx;
    y += dy;
    for (TextLine& line : lines) {
        line.centreX += dx;
        line.baselineY += dy;
    }
}

void LabelDrawing::snapToDots(double dot, double pageHeight) {
    // Across the page from its left edge; down the page from its bottom edge,
    // the PDF's origin.
    const auto offGridX = [dot](double v) { return std::round(v / dot) * dot - v; };
    const auto offGridY = [dot, pageHeight](double v) {
        return -(std::round((pageHeight - v) / dot) * dot - (pageHeight - v));
    };
    double dx = offGridX(x);
    double dy = offGridY(y);
    if (rotation == 90) { // the frame's x runs down the page from area.y
        dx = offGridY(area.y + x - rect.x);
        dy = -offGridX(area.x + area.width - (y - rect.y));
    } else if (rotation == 270) { // and up from the area's bottom
        dx = -offGridY(area.y + area.height - (x - rect.x));
        dy = offGridX(area.x + (y - rect.y));
    }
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
    return lineCount == 0
               ? 0
               : style.textSize * kTextGap + style.textSize * kLineSpacing * double(lineCount);
}

// The bar height the style gives within height for module, or a negative
// number when none fits; why then says so.
double barHeightIn(const LabelStyle& style, double height, std::size_t lineCount, double module,
                   std::string* why) {
    const double text = textBlock(style, lineCount);
    const double barHeight =
        style.barHeight > 0 ? style.barHeight
                            : std::min(height - text, std::max(kMaxDefaultBarHeight,
                                                               kDefaultBarHeightModules * module));
    if (barHeight < kMinBarHeight - 1e-9 || barHeight + text > height + 1e-6) {
        if (why)
            *why = "the label's printable height " + mm(std::max(height, 0.0)) + " leaves " +
                   mm(std::max(height - text, 0.0)) + " for the bars, less than " +
                   mm(style.barHeight > 0 ? style.barHeight : kMinBarHeight);
        return -1;
    }
    return barHeight;
}

// The largest rectangle inside a CD label's disc of radius outer, beside its
// hole and within the half sizes of its box: above the hole, as wide as the
// disc allows.
LabelRect cdArea(double cx, double cy, double outer, double hole, double halfWidth,
                 double halfHeight) {
    LabelRect best{cx, cy, 0, 0};
    const double top = std::min(outer, halfHeight);
    for (int i = 1; i <= 1000; ++i) {
        const double t = hole + (top - hole) * i / 1000;
        const double half = std::min(std::sqrt(std::max(outer * outer - t * t, 0.0)), halfWidth);
        if (2 * half * (t - hole) > best.width * best.height)
            best = {cx - half, cy - t, 2 * half, t - hole};
    }
    return best;
}

// The module and bar height of a bar code of total modules in a frame of
// width by height.
struct Fit {
    bool ok = false;
    double module = 0;
    double barHeight = 0;
    std::string why;
};

Fit fitBarCode(const LabelStyle& style, double width, double height, int total,
               std::size_t lineCount) {
    Fit fit;
    const double dot = style.dpi > 0 ? kPointsPerInch / style.dpi : 0;
    if (style.module > 0) {
        fit.module = dot > 0 ? std::max(1.0, std::round(style.module / dot)) * dot : style.module;
        if (fit.module * total > width + 1e-6) {
            fit.why = "the bar code needs " + mm(fit.module * total) + " (" +
                      std::to_string(total) + " modules with the quiet zones, at the module " +
                      mm(fit.module) + "); the label's printable width is " + mm(width);
            return fit;
        }
    } else {
        fit.module = width > 0 ? width / total : 0;
        if (style.maxModule > 0)
            fit.module = std::min(fit.module, style.maxModule);
        if (dot > 0)
            fit.module = std::floor(fit.module / dot + 1e-9) * dot;
        if (fit.module < style.minModule - 1e-9) {
            double smallest = style.minModule;
            if (dot > 0)
                smallest = std::ceil(smallest / dot - 1e-9) * dot;
            fit.why = "the bar code needs " + mm(smallest * total) + " (" + std::to_string(total) +
                      " modules with the quiet zones, at the smallest module " + mm(smallest) +
                      "); the label's printable width is " + mm(std::max(width, 0.0));
            return fit;
        }
    }
    fit.barHeight = barHeightIn(style, height, lineCount, fit.module, &fit.why);
    if (fit.barHeight < 0)
        return fit;
    if (dot > 0)
        fit.barHeight = std::max(dot, std::floor(fit.barHeight / dot + 1e-9) * dot);
    fit.ok = true;
    return fit;
}

// The turns tried for a style: its own, or both for Auto (unturned first).
std::vector<int> turnsOf(Rotation rotation) {
    if (rotation == Rotation::Auto)
        return {0, 90};
    return {int(rotation)};
}

} // namespace

LabelRect printableArea(const Product& product, const LabelStyle& style, const LabelRect& rect) {
    const double m = labelMargin(product, style);
    const double cx = rect.x + rect.width / 2;
    const double cy = rect.y + rect.height / 2;
    switch (product.shape) {
    case LabelShape::Round:
    case LabelShape::Ellipse: {
        // The largest rectangle in an ellipse: its half axes over the root of two.
        const double a = std::max(rect.width / 2 - m, 0.0) / std::sqrt(2.0);
        const double b = std::max(rect.height / 2 - m, 0.0) / std::sqrt(2.0);
        return {cx - a, cy - b, 2 * a, 2 * b};
    }
    case LabelShape::Cd: {
        const double outer = (product.outerRadius > 0 ? product.outerRadius : rect.width / 2) - m;
        const double hole = product.holeRadius + m;
        if (outer <= hole)
            return {cx, cy, 0, 0};
        return cdArea(cx, cy, outer, hole, rect.width / 2 - m, rect.height / 2 - m);
    }
    default:
        return {rect.x + m, rect.y + m, rect.width - 2 * m, rect.height - 2 * m};
    }
}

void checkLabelRoom(const Product& product, const LabelStyle& style, std::size_t lineCount) {
    const double margin = labelMargin(product, style);
    const LabelRect area =
        printableArea(product, style, {0, 0, product.labelWidth, product.labelHeight});
    if (area.width <= 0 || area.height <= 0)
        throw LabelsError("the margin " + mm(margin) + " leaves no room on the " + product.name() +
                          "'s labels of " + mm(product.labelWidth) + " x " +
                          mm(product.labelHeight) + " (--margin)");
    if (style.maxModule > 0 && style.maxModule < style.minModule - 1e-9)
        throw LabelsError("the largest module " + mm(style.maxModule) +
                          " is less than the smallest " + mm(style.minModule) +
                          " (--max-module, --min-module)");
    const int shortest = shortestSymbolModules(style.quietModules);
    std::string why;
    bool room = false;
    for (int turn : turnsOf(style.rotation)) {
        const double width = turn ? area.height : area.width;
        const double height = turn ? area.width : area.height;
        if (barHeightIn(style, height, lineCount, 0, &why) < 0)
            continue;
        if (style.module > 0 && style.module * shortest > width + 1e-6) {
            why = "the module " + mm(style.module) + " is too wide for the " + product.name() +
                  "'s labels: the shortest bar code (" + std::to_string(shortest) +
                  " modules with the quiet zones) needs " + mm(style.module * shortest) +
                  ", the printable width is " + mm(width) + " (--module)";
            continue;
        }
        room = true;
    }
    if (!room)
        throw LabelsError(why.find("--module") != std::string::npos
                              ? why
                              : why + " (--bar-height, --text-size, --margin or fewer text "
                                      "lines)");
}

LabelStatus layoutLabel(const Product& product, const LabelStyle& style, const LabelRect& rect,
                        const Encoding& encoding, const std::vector<std::string>& lines,
                        LabelDrawing& out) {
    out.rect = rect;
    out.blank = true;
    out.lines.clear();
    out.rotation = 0;
    out.area = printableArea(product, style, rect);

    // The symbol's modules with its quiet zones, as the vector writer draws it.
    ExportInput input;
    input.symbols = SymbolValuesOf(encoding);
    input.fontString = encoding.fontString;
    input.family = encoding.family;
    int total = 0;
    try {
        total = symbolModulesOf(input).modules;
    } catch (const PictureError& e) {
        return LabelStatus::failed(e.what());
    }
    // Unturned, or turned when that fits or gives a larger module.
    Fit fit;
    int turn = 0;
    for (int t : turnsOf(style.rotation)) {
        const double w = t ? out.area.height : out.area.width;
        const double h = t ? out.area.width : out.area.height;
        Fit f = fitBarCode(style, w, h, total, lines.size());
        if (f.ok && (!fit.ok || f.module > fit.module + 1e-9)) {
            fit = std::move(f);
            turn = t;
        } else if (!fit.ok && fit.why.empty()) {
            fit.why = std::move(f.why);
        }
    }
    if (!fit.ok) {
        if (style.rotation == Rotation::None &&
            fitBarCode(style, out.area.height, out.area.width, total, lines.size()).ok)
            fit.why += " (turned it fits: --rotate auto)";
        return LabelStatus::failed(fit.why);
    }

    const double dot = style.dpi > 0 ? kPointsPerInch / style.dpi : 0;
    try {
        out.barCode =
            vectorLayout(input, fit.module, fit.barHeight, dot > 0 ? kDotGridReduction : 0);
    } catch (const PictureError& e) {
        return LabelStatus::failed(e.what());
    }
    // The frame: the area itself, or turned, its top-left corner at rect's.
    const double left = turn ? rect.x : out.area.x;
    const double top = turn ? rect.y : out.area.y;
    const double width = turn ? out.area.height : out.area.width;
    const double height = turn ? out.area.width : out.area.height;
    out.rotation = turn;
    const double block = fit.barHeight + textBlock(style, lines.size());
    const double pitch = style.textSize * kLineSpacing;
    out.blank = false;
    out.x = left + (width - out.barCode.width) / 2;
    out.y = top + (height - block) / 2;
    double baseline = out.y + fit.barHeight + style.textSize * kTextGap;
    for (const std::string& text : lines) {
        baseline += pitch;
        // The baseline sits a fifth of the pitch above the line's bottom.
        out.lines.push_back(
            {text, left + width / 2, baseline - pitch * 0.25, style.textSize, width, style.bold});
    }
    if (dot > 0)
        out.snapToDots(dot, product.pageHeight);
    return {};
}

} // namespace tavimo::labels
