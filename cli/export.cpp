#include "export.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <QFile>
#include <QGuiApplication>
#include <QString>

#include "barcodefaces.h"
#include "exportrender.h"
#include "imagewriters.h"

namespace tavimo::cli {

namespace {

std::string LowerExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string();
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool FormatOf(std::string_view path, ImageFormat& format) {
    const std::string extension = LowerExtension(path);
    if (extension == "bmp")
        format = ImageFormat::Bmp;
    else if (extension == "gif")
        format = ImageFormat::Gif;
    else if (extension == "jpg" || extension == "jpeg")
        format = ImageFormat::Jpeg;
    else if (extension == "png")
        format = ImageFormat::Png;
    else
        return false;
    return true;
}

ExportResolution ResolutionOf(int dpi) {
    switch (dpi) {
    case 1200:
        return ExportResolution::R1200;
    case 900:
        return ExportResolution::R900;
    case 600:
        return ExportResolution::R600;
    default:
        return ExportResolution::R300;
    }
}

QString qs(std::u32string_view text) {
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// Qt's debug messages and warnings (a missing runtime folder, no session
// bus) are no business of the user of a command-line tool; errors pass.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tavimo-encode: %s\n", text.toLocal8Bit().constData());
}

// The application object that fonts need. Without a display the offscreen
// platform is used, unless the caller chose a platform.
std::unique_ptr<QGuiApplication> StartGuiApplication() {
    qInstallMessageHandler(QuietMessages);
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps references to argc and argv for its lifetime.
    static int argc = 1;
    static char name[] = "tavimo-encode";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

bool IsPictureFileName(std::string_view path) {
    ImageFormat format;
    return FormatOf(path, format);
}

void PictureSink::consume(const Item& item) {
    if (item.error.empty())
        encoding_ = *item.encoding;
    else
        encoding_.reset();
}

std::string ExportPicture(const PictureOptions& options, Mode mode, const Encoding& encoding) {
    ImageFormat format;
    if (!FormatOf(options.path, format))
        return "unknown picture format of " + options.path;
    try {
        const auto app = StartGuiApplication();
        if (registerBarCodeFaces() == 0)
            return "the bar code faces cannot be loaded";

        // The inputs the export dialog reads from the main window: the font
        // string (here never with the checksum report, which is no bar code),
        // the face of the options, the human-readable line of the shipping
        // codes.
        ExportInput input;
        input.fontString = qs(encoding.fontString);
        input.faceName =
            QString::fromStdString(BarCodeFontName(mode, options.humanReadable, options.height));
        input.widthPoints = options.widthPoints;
        input.resolution = ResolutionOf(options.resolution);
        input.heightA = options.height == 'a';
        input.humanReadable = options.humanReadable &&
                              (mode == Mode::SCC14 || mode == Mode::SSCC18 || mode == Mode::GS1);
        input.humanReadableText = qs(encoding.humanReadableText);

        const QImage image = renderExport(input);
        writeImage(image, QFile::decodeName(options.path.c_str()), format);
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

} // namespace tavimo::cli
