// The clipboard copy of the preview: the font string with its bar code face
// and size (and, for the shipping codes, the human-readable line in its own
// face and size) as plain text, HTML and RTF, so that a word processor shows
// the bar code when the user pastes it.
#pragma once

#include "snapshot.h"

#include <QString>
#include <vector>

class QMimeData;

namespace tavimo {

// The size of a run in points; pixel sizes are taken at 96 pixels per inch.
qreal runPoints(const PreviewRun& run);

// The runs' characters, line breaks as "\n".
QString previewPlainText(const std::vector<PreviewRun>& runs);
// An HTML fragment: one span per run with its face and size in points.
QString previewHtml(const std::vector<PreviewRun>& runs);
// An RTF document in the ANSI code page 1252 with a font table; sizes in
// half points, line breaks as paragraph ends, other than ASCII as \uN.
QByteArray previewRtf(const std::vector<PreviewRun>& runs);
// Plain text, HTML and RTF (under the MIME types word processors look for).
QMimeData* previewMimeData(const std::vector<PreviewRun>& runs);

// Puts the snapshot's preview on the system clipboard with its faces and
// sizes.
void CopyPreviewToClipboard(const BarCodeSnapshot& snapshot);

// Throws UserError when the Width box holds a whole number out of range: below
// 1, as the export refuses it (the bar code would be pasted at one point, a
// size that neither prints nor scans), or above kMaxWidth. A Width that is no
// number at all has left the bar code as it was made, so it is let through.
void refuseUnusableWidth(const WidthEntry& width);

} // namespace tavimo
