// Sets font strings made by the encoder in the generated faces and reads the
// pictures back with the zbar bar code reader, which knows nothing of the
// faces: a wrong bar pattern, a missing glyph or text over the bars fails.
#include "barcodefaces.h"
#include "facerender.h"
#include "tavimo/encoder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using tavimo::Mode;

const char kHeights[] = {'a', 'b', 'c', 'd', 'e', 'f'};

// The faces of the family an encoding is written for, bars only first.
std::vector<QString> facesOf(tavimo::Family family) {
    const QString group = family == tavimo::Family::AB ? QStringLiteral("AB") : QStringLiteral("C");
    std::vector<QString> faces;
    for (const QString& form : {QString(), QStringLiteral("hr")})
        for (char h : kHeights)
            faces.push_back(QStringLiteral("Strivane%1%2 %3").arg(group, form, QChar(h)));
    return faces;
}

// Pictures to read, written into a temporary folder and read by one zbarimg
// run; each picture holds one bar code.
class ScanBatch {
public:
    void add(const std::u32string& fontString, const QString& face, const std::string& expected,
             const std::string& label) {
        const QImage image = tavimo::test::renderText(fontString, tavimo::test::barCodeFont(face));
        const QString path = dir_.filePath(QStringLiteral("%1.png").arg(items_.size()));
        ASSERT_TRUE(image.save(path)) << label;
        items_.push_back({path, expected, label + " in \"" + face.toStdString() + "\""});
    }

    // Runs the reader and checks that every picture gives exactly its text.
    void check() {
        ASSERT_FALSE(items_.empty());
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is needed";
        QStringList args{QStringLiteral("--xml"), QStringLiteral("-q"), QStringLiteral("--nodbus"),
                         QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable")};
        for (const Item& item : items_)
            args << item.path;
        QProcess process;
        if (qEnvironmentVariableIsSet("TAVIMO_KEEP_SCANS"))
            dir_.setAutoRemove(false);
        process.start(zbarimg, args);
        ASSERT_TRUE(process.waitForFinished(120000));
        const std::map<QString, std::vector<std::string>> read =
            parse(process.readAllStandardOutput());
        for (const Item& item : items_) {
            const auto found = read.find(item.path);
            ASSERT_TRUE(found != read.end()) << item.label << ": nothing read";
            ASSERT_EQ(found->second.size(), 1u) << item.label;
            EXPECT_EQ(found->second.front(), item.expected) << item.label;
        }
    }

private:
    struct Item {
        QString path;
        std::string expected;
        std::string label;
    };

    // Symbol data by picture from zbarimg's XML; binary data comes base64-coded.
    static std::map<QString, std::vector<std::string>> parse(const QByteArray& xml) {
        std::map<QString, std::vector<std::string>> read;
        QXmlStreamReader reader(xml);
        QString source;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == QLatin1String("source")) {
                source = reader.attributes().value(QLatin1String("href")).toString();
            } else if (reader.name() == QLatin1String("data")) {
                const bool base64 =
                    reader.attributes().value(QLatin1String("format")) == QLatin1String("base64");
                const QByteArray text = reader.readElementText().toUtf8();
                const QByteArray data = base64 ? QByteArray::fromBase64(text) : text;
                read[source].push_back(data.toStdString());
            }
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n"
                                        << xml.left(2000).toStdString();
        return read;
    }

    QTemporaryDir dir_;
    std::vector<Item> items_;
};

std::string ascii(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        out.push_back(char(c));
    return out;
}

// The GS1 modulo-10 check digit of a digit string.
char mod10(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += weight * (*it - '0');
        weight = 4 - weight;
    }
    return char('0' + (10 - sum % 10) % 10);
}

// What zbar gives for GS1 data: the symbology identifier "]C1" is not part
// of the data, FNC1 in the data is the group separator.
const std::string kGs = "\x1d";

struct ModeCase {
    const char* name;
    Mode mode;
    bool uccEan;
    bool noQuotes;
    std::u32string data;
    std::string expected;
};

// The sum of a shipping code's data and check digit, in the order zbar reads it.
std::string shipping(const char* ai, const std::string& digits) {
    return std::string(ai) + digits + mod10(digits);
}

std::vector<ModeCase> modeCases() {
    const std::u32string fnc1(1, tavimo::kFnc1AB);
    std::u32string printable;
    for (char32_t c = 32; c <= 126; ++c)
        printable.push_back(c);
    return {
        {"subset B", Mode::SubsetB, false, false, U"Bar Code", "Bar Code"},
        {"subset B, all printable", Mode::SubsetB, false, false, printable, ascii(printable)},
        {"subset B, no quotes", Mode::SubsetB, false, true, U"A\"{|}~", "A\"{|}~"},
        {"subset B, UCC/EAN", Mode::SubsetB, true, false, U"10ab-7", "10ab-7"},
        {"subset B, FNC1 inside", Mode::SubsetB, true, false, U"10AB" + fnc1 + U"21x",
         "10AB" + kGs + "21x"},
        {"subset A", Mode::SubsetA, false, false, U"BAR CODE 128", "BAR CODE 128"},
        {"subset A, controls", Mode::SubsetA, false, false, U"A`a^z{~M",
         std::string("A\0\x01^\x1a\x1b\x1eM", 8)},
        {"subset A, UCC/EAN", Mode::SubsetA, true, false, U"00123", "00123"},
        {"subset C", Mode::SubsetC, false, false, U"12345678", "12345678"},
        {"subset C, pair 01", Mode::SubsetC, false, false, U"0100", "0100"},
        {"subset C, no quotes", Mode::SubsetC, false, true, U"010199", "010199"},
        {"subset C, UCC/EAN", Mode::SubsetC, true, false, U"0112345678901231", "0112345678901231"},
        {"subset C, FNC1 inside", Mode::SubsetC, true, false, U"1012\u00ce2099",
         "1012" + kGs + "2099"},
        {"subset C, Code B", Mode::SubsetC, false, false, U"12\u00cc34", "12B"},
        {"subset C, Code A", Mode::SubsetC, false, false, U"99\u00cd65", "99\x01"},
        {"SCC-14", Mode::SCC14, false, false, U"1234567890123", "0112345678901231"},
        {"SCC-14, UCC/EAN", Mode::SCC14, true, true, U"0000000000017",
         shipping("01", "0000000000017")},
        {"SSCC-18", Mode::SSCC18, false, false, U"00123456789012345",
         shipping("00", "00123456789012345")},
        {"SSCC-18, UCC/EAN", Mode::SSCC18, true, false, U"31415926535897932",
         shipping("00", "31415926535897932")},
        {"AutoSense, digits", Mode::AutoSense, false, false, U"12345678", "12345678"},
        {"AutoSense, mixed", Mode::AutoSense, false, false, U"Lot 4711-2026 ok!",
         "Lot 4711-2026 ok!"},
        {"AutoSense, letters", Mode::AutoSense, false, false, U"~{Tavimo}|\"", "~{Tavimo}|\""},
        {"AutoSense, odd digits", Mode::AutoSense, false, false, U"A123456789", "A123456789"},
        {"AutoSense, DEL", Mode::AutoSense, false, false, U"del\x7f", "del\x7f"},
        {"AutoSense, UCC/EAN", Mode::AutoSense, true, false, U"10ABC1234\u00ce21987654",
         "10ABC1234" + kGs + "21987654"},
        {"GS1", Mode::GS1, false, false, U"(01)09501101530003(17)250101(10)ABC123",
         "01095011015300031725010110ABC123"},
        {"GS1, separators", Mode::GS1, false, true, U"[10]A(1)-x[21]0101[3103]000123[400]Z9",
         "10A(1)-x" + kGs + "210101" + kGs + "3103000123400Z9"},
        {"GS1, SSCC", Mode::GS1, false, false, U"(00)006141411234567890", "00006141411234567890"},
        {"shortest, mixed", Mode::Shortest, false, false, U"Lot 4711-2026 ok 1234567",
         "Lot 4711-2026 ok 1234567"},
        {"shortest, controls and lower case", Mode::Shortest, false, false,
         U"\x01\x02a\tB\r\n~\x7f"
         U"0042",
         "\x01\x02a\tB\r\n~\x7f"
         "0042"},
        {"shortest, FNC1 inside", Mode::Shortest, true, false,
         std::u32string{U'1', U'0', U'A', U'B', tavimo::kShortestFnc1, U'2', U'1', U'x'},
         "10AB" + kGs + "21x"},
    };
}

TEST(FaceScan, EveryModeInEveryFaceOfItsFamily) {
    ScanBatch batch;
    for (const ModeCase& c : modeCases()) {
        const tavimo::Encoding e =
            tavimo::Encode(c.data, tavimo::Options{c.mode, c.uccEan, c.noQuotes, false});
        ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
        for (const QString& face : facesOf(e.family))
            batch.add(e.fontString, face, c.expected, c.name);
    }
    batch.check();
}

// Data of two symbols whose checksum is the given value, for subset B
// (values 0 to 94 as data) or subset C (pairs).
std::u32string dataWithChecksum(Mode mode, int checksum) {
    const int start = mode == Mode::SubsetB ? 104 : 105;
    const int maxData = mode == Mode::SubsetB ? 94 : 99;
    for (int second = 0;; ++second) {
        const int first = ((checksum - start - 2 * second) % 103 + 103) % 103;
        if (first > maxData)
            continue;
        if (mode == Mode::SubsetB)
            return {char32_t(first + 32), char32_t(second + 32)};
        return {char32_t('0' + first / 10), char32_t('0' + first % 10), char32_t('0' + second / 10),
                char32_t('0' + second % 10)};
    }
}

// Every value 0 to 102 as checksum in both maps (and so every character of
// both families), besides the start and stop symbols of every code.
TEST(FaceScan, EveryValueInBothMaps) {
    ScanBatch batch;
    int n = 0;
    for (Mode mode : {Mode::SubsetB, Mode::SubsetC}) {
        for (int value = 0; value <= 102; ++value, ++n) {
            const std::u32string data = dataWithChecksum(mode, value);
            const tavimo::Encoding e =
                tavimo::Encode(data, tavimo::Options{mode, false, false, false});
            ASSERT_TRUE(e.ok) << e.error;
            ASSERT_EQ(e.checksumValue, value);
            const int family = mode == Mode::SubsetB ? 0 : 1;
            const char32_t expectedChar =
                family == 0 ? tavimo::FontCharAB(value, true) : tavimo::FontCharC(value, true);
            ASSERT_EQ(e.checksumChar, expectedChar);
            const std::vector<QString> faces = facesOf(e.family);
            batch.add(e.fontString, faces[size_t(n) % faces.size()], ascii(data),
                      "checksum value " + std::to_string(value));
        }
    }
    batch.check();
}

// Random data in every mode, with a fixed seed.
TEST(FaceScan, RandomData) {
    std::mt19937 random(128);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    ScanBatch batch;
    int n = 0;
    for (int round = 0; round < 12; ++round) {
        for (Mode mode : {Mode::SubsetA, Mode::SubsetB, Mode::SubsetC, Mode::AutoSense}) {
            std::u32string data;
            std::string expected;
            const int length = pick(1, 24);
            for (int i = 0; i < length; ++i) {
                if (mode == Mode::SubsetC) {
                    const int pair = pick(0, 99);
                    data += {char32_t('0' + pair / 10), char32_t('0' + pair % 10)};
                } else if (mode == Mode::SubsetA) {
                    data += char32_t(pick(32, 95)); // space to underscore read alike in A and B
                } else {
                    // AutoSense: digit runs now and then, so that it switches.
                    if (pick(0, 3) == 0)
                        for (int k = pick(2, 8); k > 0; --k)
                            data += char32_t(pick('0', '9'));
                    data += char32_t(pick(32, 126));
                }
            }
            const bool uccEan = pick(0, 2) == 0;
            const tavimo::Encoding e =
                tavimo::Encode(data, tavimo::Options{mode, uccEan, pick(0, 1) == 1, false});
            ASSERT_TRUE(e.ok) << e.error;
            const std::vector<QString> faces = facesOf(e.family);
            batch.add(e.fontString, faces[size_t(n++) % faces.size()], ascii(data),
                      "random " + std::to_string(round) + (uccEan ? " UCC/EAN" : ""));
        }
    }
    batch.check();
}

} // namespace
