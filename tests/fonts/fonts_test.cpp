// The generated face files: their names as fontconfig and Qt see them, their
// name tables, their character coverage and the bundled registration.
#include "barcodefaces.h"
#include "facerender.h"
#include "tavimo/encoder.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <map>

#include <tavimo/version.h>

namespace {

const QString kFontDir = QStringLiteral(TAVIMO_FONT_DIR);

// "StrivaneABhr d" -> .../StrivaneABhr-d.ttf
QString fileOf(const QString& family) {
    QString name = family;
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return kFontDir + QLatin1Char('/') + name + QStringLiteral(".ttf");
}

bool isHumanReadable(const QString& family) {
    return family.contains(QLatin1String("hr "));
}
bool isAB(const QString& family) {
    return family.startsWith(QLatin1String("StrivaneAB"));
}

// The Windows (platform 3, Unicode) strings of a name table by name ID.
std::map<int, QString> nameTable(const QByteArray& table) {
    std::map<int, QString> names;
    const auto u16 = [&](int at) { return qFromBigEndian<quint16>(table.constData() + at); };
    if (table.size() < 6)
        return names;
    const int count = u16(2);
    const int storage = u16(4);
    for (int i = 0; i < count; ++i) {
        const int record = 6 + 12 * i;
        if (record + 12 > table.size() || u16(record) != 3)
            continue;
        const int length = u16(record + 8);
        const int offset = storage + u16(record + 10);
        QString text;
        for (int k = 0; k + 1 < length && offset + k + 1 < table.size(); k += 2)
            text.append(QChar(u16(offset + k)));
        names[u16(record + 6)] = text;
    }
    return names;
}

const QStringList kExpectedNames = {
    QStringLiteral("StrivaneAB a"),   QStringLiteral("StrivaneAB b"),
    QStringLiteral("StrivaneAB c"),   QStringLiteral("StrivaneAB d"),
    QStringLiteral("StrivaneAB e"),   QStringLiteral("StrivaneAB f"),
    QStringLiteral("StrivaneABhr a"), QStringLiteral("StrivaneABhr b"),
    QStringLiteral("StrivaneABhr c"), QStringLiteral("StrivaneABhr d"),
    QStringLiteral("StrivaneABhr e"), QStringLiteral("StrivaneABhr f"),
    QStringLiteral("StrivaneC a"),    QStringLiteral("StrivaneC b"),
    QStringLiteral("StrivaneC c"),    QStringLiteral("StrivaneC d"),
    QStringLiteral("StrivaneC e"),    QStringLiteral("StrivaneC f"),
    QStringLiteral("StrivaneChr a"),  QStringLiteral("StrivaneChr b"),
    QStringLiteral("StrivaneChr c"),  QStringLiteral("StrivaneChr d"),
    QStringLiteral("StrivaneChr e"),  QStringLiteral("StrivaneChr f"),
};

TEST(FaceFiles, NamesAreTheTwentyFourFamilies) {
    EXPECT_EQ(tavimo::barCodeFaceNames(), kExpectedNames);
}

TEST(FaceFiles, FcScanShowsFamilyAndStyle) {
    for (const QString& family : tavimo::barCodeFaceNames()) {
        QProcess scan;
        scan.start(QStringLiteral("fc-scan"),
                   {QStringLiteral("--format"),
                    QStringLiteral("%{family}|%{style}|%{postscriptname}"), fileOf(family)});
        ASSERT_TRUE(scan.waitForFinished(30000)) << family.toStdString();
        ASSERT_EQ(scan.exitCode(), 0) << family.toStdString();
        QString ps = family;
        ps.replace(QLatin1Char(' '), QLatin1Char('-'));
        EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()),
                  family + QStringLiteral("|Regular|") + ps);
    }
}

TEST(FaceFiles, NameTableCarriesVersionAndLicence) {
    for (const QString& family : tavimo::barCodeFaceNames()) {
        SCOPED_TRACE(family.toStdString());
        const QRawFont font(fileOf(family), 20);
        ASSERT_TRUE(font.isValid());
        const std::map<int, QString> names = nameTable(font.fontTable("name"));
        ASSERT_TRUE(names.count(0) && names.count(5) && names.count(6) && names.count(13));
        for (int id : {1, 4, 16})
            EXPECT_EQ(names.at(id), family) << "name " << id;
        for (int id : {2, 17})
            EXPECT_EQ(names.at(id), QStringLiteral("Regular")) << "name " << id;
        EXPECT_FALSE(names.at(6).contains(QLatin1Char(' ')));
        EXPECT_EQ(names.at(5), QStringLiteral("Version " TAVIMO_VERSION));
        EXPECT_TRUE(names.at(0).startsWith(QStringLiteral("Copyright 2026 Quenlar Fonts.")));
        EXPECT_TRUE(names.at(13).startsWith(QStringLiteral(
            "Copyright 2026 Quenlar Fonts. Free to use and redistribute with Tavimo.")));
        // The letters of the hr faces come with the notice of the faces they are drawn from,
        // whose names the faces must not carry.
        const bool hr = isHumanReadable(family);
        EXPECT_EQ(names.at(13).contains(QLatin1String("Bitstream Vera is a trademark")), hr);
        EXPECT_EQ(names.at(13).contains(QLatin1String("Permission is hereby granted")), hr);
        for (int id : {1, 3, 4, 6, 16})
            for (const char* word : {"DejaVu", "Bitstream", "Vera"})
                EXPECT_FALSE(names.at(id).contains(QLatin1String(word), Qt::CaseInsensitive));
    }
}

// Every character the encoder writes for a family is in its faces, and 226 draws as 34.
TEST(FaceFiles, CoverTheFamilyMap) {
    for (const QString& family : tavimo::barCodeFaceNames()) {
        SCOPED_TRACE(family.toStdString());
        const QRawFont font(fileOf(family), 20);
        ASSERT_TRUE(font.isValid());
        const bool ab = isAB(family);
        for (int value = 0; value <= 102; ++value) {
            const char32_t c =
                ab ? tavimo::FontCharAB(value, false) : tavimo::FontCharC(value, false);
            EXPECT_TRUE(font.supportsCharacter(uint(c))) << "value " << value;
        }
        for (uint c : {123u, 124u, 125u, 126u, 226u})
            EXPECT_TRUE(font.supportsCharacter(c)) << c;
        const auto glyphOf = [&](uint c) {
            return font.glyphIndexesForString(QString(QChar(c))).value(0);
        };
        EXPECT_TRUE(font.pathForGlyph(glyphOf(226)) == font.pathForGlyph(glyphOf(34)));
        EXPECT_FALSE(font.pathForGlyph(glyphOf(35)) == font.pathForGlyph(glyphOf(34)));
    }
}

// Widths in modules, quiet zones, heights and the place of the human-readable text, measured
// on the outlines at a size of one pixel per font unit.
TEST(FaceFiles, Geometry) {
    constexpr double kModule = 66; // font units of 2048 to the em
    const double millimetresAt22Points = kModule / 2048 * 22 / 72 * 25.4;
    EXPECT_NEAR(millimetresAt22Points, 0.25, 0.001);

    std::map<QString, double> barHeights;
    for (const QString& family : tavimo::barCodeFaceNames()) {
        SCOPED_TRACE(family.toStdString());
        const QRawFont font(fileOf(family), 2048);
        ASSERT_TRUE(font.isValid());
        EXPECT_EQ(font.unitsPerEm(), 2048);
        const auto glyphOf = [&](char32_t c) {
            return font.glyphIndexesForString(QString(QChar(uint(c)))).value(0);
        };
        const auto advance = [&](char32_t c) {
            const quint32 glyph = glyphOf(c);
            return font.advancesForGlyphIndexes({glyph}).value(0).x() / kModule;
        };
        const QRectF startBars = font.pathForGlyph(glyphOf(U'{')).boundingRect();
        const QRectF stopBars = font.pathForGlyph(glyphOf(U'~')).boundingRect();
        EXPECT_DOUBLE_EQ(advance(U'{'), 21); // 10 modules of quiet zone and 11 of bars
        EXPECT_DOUBLE_EQ(startBars.left() / kModule, 10);
        EXPECT_DOUBLE_EQ(startBars.right() / kModule, 19); // Start A ends in a 2-module space
        EXPECT_DOUBLE_EQ(advance(U'~'), 23); // 13 modules of bars and 10 of quiet zone
        EXPECT_DOUBLE_EQ(stopBars.left(), 0);
        EXPECT_DOUBLE_EQ(stopBars.right() / kModule, 13);
        EXPECT_DOUBLE_EQ(advance(U'A'), 11);
        EXPECT_DOUBLE_EQ(advance(226), 11);

        const double barHeight = -startBars.top() / kModule;
        barHeights[family] = barHeight;
        const QPainterPath data = font.pathForGlyph(glyphOf(U'5'));
        EXPECT_DOUBLE_EQ(-data.boundingRect().top() / kModule, barHeight);
        // Nothing in the two modules under the bars; text below them in the hr faces only.
        EXPECT_FALSE(data.intersects(QRectF(0, 0.1 * kModule, 11 * kModule, 1.8 * kModule)));
        EXPECT_EQ(data.boundingRect().bottom() > 3 * kModule, isHumanReadable(family));
        EXPECT_LE(font.descent(), 12 * kModule);
        EXPECT_GE(font.descent(), data.boundingRect().bottom());
    }
    // Heights a to f grow; a height letter has the same bars in all four groups.
    const QStringList names = tavimo::barCodeFaceNames();
    for (int i = 0; i < names.size(); ++i) {
        if (i % 6 != 0) {
            EXPECT_GT(barHeights[names[i]], barHeights[names[i - 1]]) << names[i].toStdString();
        }
        EXPECT_EQ(barHeights[names[i]], barHeights[names[i % 6]]) << names[i].toStdString();
    }
    EXPECT_EQ(barHeights[QStringLiteral("StrivaneAB d")], 48);
}

// The glyph before the stop is the checksum character: Qt's own text layout
// gives it, in the lettered faces, a form with the same bars and no lettering.
// Elsewhere a character keeps its lettering, and the bars-only faces have
// nothing to change.
TEST(FaceShaping, CheckCharacterIsUnlettered) {
    constexpr int kPixels = 62;
    const auto glyphsOf = [](const QString& text, const QFont& font) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        EXPECT_EQ(runs.size(), 1);
        return runs.isEmpty() ? QGlyphRun() : runs.first();
    };
    // One glyph alone, drawn by Qt; the baseline is row `baseline`.
    const auto draw = [](const QRawFont& raw, quint32 glyph, int baseline) {
        QImage image(40, baseline + int(raw.descent()) + 8, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(4, baseline)});
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawGlyphRun(QPointF(0, 0), run);
        painter.end();
        return image;
    };
    const auto inkRows = [](const QImage& image, int from, int to) {
        int ink = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    for (const QString& family : tavimo::barCodeFaceNames()) {
        SCOPED_TRACE(family.toStdString());
        const QFont font = tavimo::test::barCodeFont(family, kPixels);
        // A data character twice: "A" (value 33) or "5" (the pair 20).
        const QChar data = isAB(family) ? QLatin1Char('A') : QLatin1Char('5');
        const QString start = isAB(family) ? QStringLiteral("|") : QStringLiteral("}");
        const QGlyphRun open = glyphsOf(start + data + data, font);
        const QGlyphRun closed = glyphsOf(start + data + data + QLatin1Char('~'), font);
        ASSERT_EQ(open.glyphIndexes().size(), 3);
        ASSERT_EQ(closed.glyphIndexes().size(), 4);
        const quint32 lettered = open.glyphIndexes()[1];
        EXPECT_EQ(open.glyphIndexes()[2], lettered);
        EXPECT_EQ(closed.glyphIndexes()[1], lettered);
        const quint32 check = closed.glyphIndexes()[2];
        EXPECT_EQ(check != lettered, isHumanReadable(family));
        // Same advance, same bars; lettering under the data glyph only.
        EXPECT_DOUBLE_EQ(closed.positions()[3].x() - closed.positions()[2].x(),
                         closed.positions()[2].x() - closed.positions()[1].x());
        const QRawFont raw = closed.rawFont();
        const int baseline = int(std::ceil(raw.ascent())) + 4;
        const QImage withText = draw(raw, lettered, baseline);
        const QImage without = draw(raw, check, baseline);
        EXPECT_TRUE(withText.copy(0, 0, 40, baseline) == without.copy(0, 0, 40, baseline));
        EXPECT_GT(inkRows(withText, 0, baseline), 0);
        EXPECT_EQ(inkRows(without, baseline + 1, without.height()), 0);
        EXPECT_EQ(inkRows(withText, baseline + 1, withText.height()) > 0, isHumanReadable(family));
    }
}

TEST(FaceRegistration, RegistersAllFacesOnce) {
    EXPECT_EQ(tavimo::registerBarCodeFaces(), 24);
    EXPECT_EQ(tavimo::registerBarCodeFaces(), 24);
    const QStringList families = QFontDatabase::families();
    for (const QString& family : kExpectedNames)
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (tavimo::registerBarCodeFaces() != 24) {
        std::fprintf(stderr, "the bar code faces could not be registered\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
