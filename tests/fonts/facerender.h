// Sets font strings in the bar code faces on white pictures.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <string>

namespace tavimo::test {

// The face at a pixel size where a module is about 2 pixels. Font merging is
// off, so a character the face lacks draws nothing instead of a fallback letter.
QFont barCodeFont(const QString& family, int pixelSize = 62);

// The text in black on white with a margin of white round it.
QImage renderText(const std::u32string& text, const QFont& font, int margin = 24);

QString toQString(const std::u32string& text);

} // namespace tavimo::test
