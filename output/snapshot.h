// What the output commands read of the main window: plain values, taken by
// the window when a command runs. Copy, the sample page, the label dialog and
// the export dialog work on these and never on the window's controls.
#pragma once

#include "tavimo/encoder.h"
#include "tavimo/madebarcode.h"
#include "tavimo/units.h"

#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavimo {

// A stretch of the preview's text in one face and size. Line breaks come as
// "\n" runs of their own.
struct PreviewRun {
    QString text;
    QString family;
    qreal pointSize = -1; // -1 when the size is in pixels
    int pixelSize = -1;   // -1 when the size is in points
    bool operator==(const PreviewRun&) const = default;
};

// The Width box, read once (CheckWidth, tavimo/units.h).
struct WidthEntry {
    QString text; // as typed, for the messages that name it
    WidthCheck check = WidthCheck::NotANumber;
    int points = 0; // the whole number read, also when it is out of range

    // The width in whole points; throws UserError when the text is no whole
    // number or more than kMaxWidth. A Width below kMinWidth is returned:
    // the preview shows it as the classic program did, and each output
    // refuses it with its own message (copy, export).
    int value() const;
};
WidthEntry readWidth(const QString& text);

struct BarCodeSnapshot {
    // The bar code of the last Make; none when nothing is made, or what was
    // made has been discarded since.
    std::optional<MadeBarCode> made;
    Options options; // the window's options now: mode, UCC/EAN, no quotes, show checksum
    bool humanReadable = false;
    char heightLetter = '\0';            // 'a' to 'f'; '\0' when no height is chosen
    WidthEntry width;                    // the Width box
    QString data;                        // the data box
    QString faceName;                    // the bar code face of the current options
    std::vector<PreviewRun> previewRuns; // the preview box, run by run
};

// How a dialog of the output commands reaches the window that opens it.
struct SnapshotSource {
    // Takes a snapshot now: when the dialog's command runs, not when it opens.
    std::function<BarCodeSnapshot()> take;
    // Gives the focus back to the window's data box.
    std::function<void()> focusData;
};

// A Width text as a whole number of points: readWidth(text).value().
int parseWidth(const QString& text);

// The encoder's texts as Qt's: UTF-32 text, one character (none for 0), and
// UTF-8 text.
inline QString qs(std::u32string_view s) {
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}
inline QString qs(char32_t c) {
    return c ? QString::fromUcs4(&c, 1) : QString();
}
inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace tavimo
