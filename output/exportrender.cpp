#include "exportrender.h"

#include "platform.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <array>

namespace tavimo {

namespace {

// dpi, factor, c, E, b, a, extra depth for height A with the human-readable line
constexpr std::array<ExportMargins, 4> kMargins{{
    {300, 4, 20, 40, 10, 10, 25},
    {600, 8, 40, 80, 20, 20, 50},
    {900, 12, 60, 120, 30, 40, 75},
    {1200, 16, 80, 160, 40, 60, 100},
}};

constexpr int kLogicalDpi = 96;

// The bars are drawn with hard edges on whole pixels: a scanner reads them
// best so, and the picture stays black and white. The human-readable text
// keeps grey edges, never coloured fringes.
QFont exportFont(const QString& face, int pixels, bool bars) {
    QFont font(face);
    font.setPixelSize(pixels);
    font.setKerning(false);
    font.setStyleStrategy(bars ? QFont::NoAntialias : QFont::NoSubpixelAntialias);
    return font;
}

UserError fontTooLarge(int pixels) {
    return UserError(QStringLiteral("The bar code font would be %1 pixels high, more than the %2 "
                                    "pixels this program can draw. Choose a smaller Width or "
                                    "resolution.")
                         .arg(pixels)
                         .arg(kMaxExportFontPixels));
}

const QStringList& filterNames() {
    static const QStringList names =
        toQtFilter(QString::fromLatin1(kExportFilter)).split(QStringLiteral(";;"));
    return names;
}

} // namespace

const ExportMargins& exportMargins(ExportResolution r) {
    switch (r) {
    case ExportResolution::R1200:
        return kMargins[3];
    case ExportResolution::R900:
        return kMargins[2];
    case ExportResolution::R600:
        return kMargins[1];
    case ExportResolution::R300:
        break;
    }
    return kMargins[0];
}

int exportFontSize(int widthPoints, ExportResolution r, bool heightA) {
    const int size = widthPoints * exportMargins(r).factor;
    return heightA ? size / 2 : size;
}

int exportPixels(int points) {
    // Multiply, then divide with rounding half away from zero.
    const qint64 scaled = qint64(points) * kLogicalDpi;
    const qint64 half = 72 / 2;
    return int(scaled >= 0 ? (scaled + half) / 72 : (scaled - half) / 72);
}

ExportLayout layoutExport(const ExportInput& input) {
    const ExportMargins& m = exportMargins(input.resolution);
    const int points = exportFontSize(input.widthPoints, input.resolution, input.heightA);

    ExportLayout layout;
    layout.fontPixels = exportPixels(points);
    if (layout.fontPixels < 1) {
        throw UserError(
            QStringLiteral("The Width %1 is too small to export a picture. Choose a larger Width.")
                .arg(input.widthPoints));
    }
    if (layout.fontPixels > kMaxExportFontPixels) {
        throw fontTooLarge(layout.fontPixels);
    }
    const QFontMetrics bar(exportFont(input.faceName, layout.fontPixels, true));
    layout.W = bar.horizontalAdvance(input.fontString);
    layout.H = bar.height();
    if (bar.ascent() <= 0 || layout.H <= 0) {
        throw fontTooLarge(layout.fontPixels); // the font engine's metrics overflowed
    }
    const int X = input.heightA ? 0 : m.top;

    layout.hasHumanReadable = input.humanReadable;
    int height = 0;
    if (layout.hasHumanReadable) {
        // A very small Width gives 0 points; the line is then one pixel high.
        layout.hrFontPixels = std::max(1, exportPixels(points * 7 / 24));
        const QFontMetrics hr(exportFont(QStringLiteral("Arial"), layout.hrFontPixels, false));
        layout.Hh = hr.height();
        const int D = input.heightA ? m.extraDepth : 0;
        height = layout.H + layout.Hh + 2 * X + D;
        layout.humanReadableAt =
            QPoint(m.left, input.heightA ? layout.H : m.top + 7 * layout.H / 8);
    } else {
        height = layout.H + X + m.bottom;
    }
    const int width = layout.W + m.extraWidth;
    layout.size = QSize(width, height);
    layout.barCodeAt = QPoint(m.left, input.heightA ? m.top / 2 : m.top);

    const qint64 pixels = qint64(width) * qint64(height);
    if (width > kMaxExportSide || height > kMaxExportSide) {
        throw UserError(QStringLiteral("The picture would be %1 x %2 pixels, larger than the %3 "
                                       "pixels this program can export. Choose a smaller Width "
                                       "or resolution.")
                            .arg(width)
                            .arg(height)
                            .arg(kMaxExportSide));
    }
    if (pixels > kMaxExportPixels) {
        throw UserError(QStringLiteral("The picture would be %1 x %2 pixels, more than the %3 "
                                       "million pixels this program can export. Choose a smaller "
                                       "Width or resolution.")
                            .arg(width)
                            .arg(height)
                            .arg(kMaxExportPixels / 1'000'000));
    }
    return layout;
}

QImage renderExport(const ExportInput& input) {
    const ExportLayout layout = layoutExport(input);
    QImage image(layout.size, QImage::Format_RGB32);
    if (image.isNull()) {
        throw UserError(QStringLiteral("There is not enough memory for a picture of %1 x %2 "
                                       "pixels. Choose a smaller Width or resolution.")
                            .arg(layout.size.width())
                            .arg(layout.size.height()));
    }
    image.fill(Qt::white);

    QPainter painter(&image);
    painter.setPen(Qt::black);

    // Each text is drawn on its own opaque white cell, so a later text hides
    // whatever of an earlier one its cell covers.
    const QFont bar = exportFont(input.faceName, layout.fontPixels, true);
    const QFontMetrics barMetrics(bar);
    painter.setFont(bar);
    painter.fillRect(QRect(layout.barCodeAt, QSize(layout.W, layout.H)), Qt::white);
    painter.drawText(layout.barCodeAt + QPoint(0, barMetrics.ascent()), input.fontString);

    if (layout.hasHumanReadable) {
        const QFont hr = exportFont(QStringLiteral("Arial"), layout.hrFontPixels, false);
        const QFontMetrics hrMetrics(hr);
        painter.setFont(hr);
        const int hrWidth = hrMetrics.horizontalAdvance(input.humanReadableText);
        painter.fillRect(QRect(layout.humanReadableAt, QSize(hrWidth, layout.Hh)), Qt::white);
        painter.drawText(layout.humanReadableAt + QPoint(0, hrMetrics.ascent()),
                         input.humanReadableText);
    }
    painter.end();
    return image;
}

QString toQtFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString exportQtFilter() {
    return filterNames().join(QStringLiteral(";;"));
}

int exportFilterIndex(const QString& qtFilterEntry) {
    return int(filterNames().indexOf(qtFilterEntry)) + 1;
}

QString exportFileName(const QString& chosen, int filterIndex) {
    QString suffix;
    switch (filterIndex) {
    case 1:
        suffix = QStringLiteral(".bmp");
        break;
    case 2:
        suffix = QStringLiteral(".gif");
        break;
    case 3:
        suffix = QStringLiteral(".jpg");
        break;
    default:
        suffix = QStringLiteral(".png");
        break;
    }
    // Only a dot in the file name itself counts, not one in a folder name.
    const qsizetype nameStart = chosen.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot >= nameStart) {
        return chosen.left(dot) + suffix;
    }
    return chosen + suffix;
}

ImageFormat formatForFilter(int filterIndex) {
    switch (filterIndex) {
    case 1:
        return ImageFormat::Bmp;
    case 2:
        return ImageFormat::Gif;
    case 3:
        return ImageFormat::Jpeg;
    default:
        return ImageFormat::Png;
    }
}

} // namespace tavimo
