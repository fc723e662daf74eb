// The preview box is a rich text box: a control font plus per-character
// fonts. These helpers set its text and fonts and read them back run by run.
#pragma once

#include "snapshot.h"

#include <QFont>
#include <QString>
#include <vector>

class QTextEdit;
class QTextDocument;

namespace tavimo {

// A font by face name and size in points.
QFont pointFont(const QString& family, int points);

// Replaces the whole text, every character in controlFont, which also becomes
// the box's font.
void setPreviewText(QTextEdit* box, const QString& text, const QFont& controlFont);

// Gives the characters [start, start + length) the font's face and size.
void setCharacterFont(QTextEdit* box, int start, int length, const QFont& font);

// Scrolls the box to its top-left corner, where the bar code starts, with
// its text laid out first so that nothing scrolls it afterwards.
void scrollPreviewHome(QTextEdit* box);

// The document's text run by run, each run in one face and size.
std::vector<PreviewRun> previewRuns(const QTextDocument* document);

} // namespace tavimo
