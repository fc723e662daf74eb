#include "settings.h"

#include "desktop.h"
#include "usersetup.h"
#include <tavimo/modes.h>
#include <tavimo/units.h>
#include <tavimo/picture/exportchoices.h>

#include <QRegularExpression>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace tavimo {

namespace {

constexpr const char* kSettings = "Settings";

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

QString readString(const IniFile& ini, const char* key, const char* def) {
    return QString::fromStdString(ini.readString(kSettings, key, def));
}

// The letters that stand for the heights in "FontSize". Reading takes the
// row of the stored letter, any other text the last row; saving writes the
// letter of the value, the last row's for any other value.
template <class T> struct Letter {
    T value;
    const char* letter;
};

constexpr Letter<char> kHeights[] = {
    {'a', "A"}, {'b', "B"}, {'c', "C"}, {'d', "D"}, {'e', "E"}, {'f', "F"},
};

// "Subset" holds the mode table's settings value; an unknown letter reads,
// and a mode the window does not offer saves, as AutoSense's.
Mode modeForRead(const QString& stored) {
    const ModeInfo* row = FindModeBySettingsValue(stored.toStdString());
    return row ? row->mode : Mode::AutoSense;
}

const char* modeLetterForSave(Mode mode) {
    const std::string_view letter = InfoOf(mode).settingsValue;
    return (letter.empty() ? InfoOf(Mode::AutoSense).settingsValue : letter).data();
}

template <class T, std::size_t N>
T valueForRead(const Letter<T> (&rows)[N], const QString& stored) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (stored == QLatin1String(rows[i].letter))
            return rows[i].value;
    return rows[N - 1].value;
}

template <class T, std::size_t N> const char* letterForSave(const Letter<T> (&rows)[N], T value) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (rows[i].value == value)
            return rows[i].letter;
    return rows[N - 1].letter;
}

int resolutionFromText(const QString& text) {
    return exportDpiFromSettings(text.toStdString());
}

QString resolutionText(int resolution) {
    const std::string_view text = exportResolution(resolution).settingsText;
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

int filterFromText(const QString& text) {
    return exportFilterFromSettings(text.toStdString());
}

const char* formatText(int filterIndex) {
    return exportFormat(filterIndex).suffix.data();
}

int labelSizeFromNumber(int stored) {
    return stored >= 1 && stored <= 8 ? stored : 9;
}

// ---- The "Labels from Data" section ----

constexpr const char* kLabelsFromData = "LabelsFromData";

constexpr Letter<LabelDataKind> kDataKinds[] = {
    {LabelDataKind::Csv, "csv"},
    {LabelDataKind::Sequence, "sequence"},
    {LabelDataKind::BarCode, "barcode"},
};

// The row of the stored name, or def when it is none of them.
template <class T, std::size_t N>
T valueNamed(const Letter<T> (&rows)[N], const std::string& stored, T def) {
    for (const Letter<T>& row : rows)
        if (stored == row.letter)
            return row.value;
    return def;
}

template <class T, std::size_t N> const char* nameOf(const Letter<T> (&rows)[N], T value) {
    for (const Letter<T>& row : rows)
        if (row.value == value)
            return row.letter;
    return rows[0].letter;
}

QString readLabels(const IniFile& ini, const char* key, const QString& def) {
    return QString::fromStdString(ini.readString(kLabelsFromData, key, utf8(def)));
}

// An integer of the section within [low, high], else def.
int readLabelsInteger(const IniFile& ini, const char* key, int def, int low, int high) {
    const int v = ini.readInteger(kLabelsFromData, key, def);
    return v >= low && v <= high ? v : def;
}

} // namespace

QString settingsFilePath() {
    return productFolder() + settingsFileName(QCoreApplication::applicationFilePath());
}

IniFile OpenSettingsFile() {
    return IniFile(toPath(settingsFilePath()));
}

int YearMonthToday() {
    const QDate today = desktop().today();
    return (today.year() % 100) * 100 + today.month();
}

void WriteDefaultSettings(QPoint frame, IniFile& ini) {
    ini.writeString(kSettings, "Subset", "B");
    ini.writeBool(kSettings, "HumanReadable", true);
    ini.writeBool(kSettings, "UccEan", false);
    ini.writeString(kSettings, "FontSize", "D");
    ini.writeString(kSettings, "PointSize", "24");
    ini.writeBool(kSettings, "Checksum", false);
    ini.writeBool(kSettings, "Quotes", false);
    ini.writeString(kSettings, "Data", "Bar Code");
    ini.writeInteger(kSettings, "Left", frame.x());
    ini.writeInteger(kSettings, "Top", frame.y());
    ini.writeString(kSettings, "Resolution", "600");
    ini.writeString(kSettings, "Format", "gif");
    ini.writeInteger(kSettings, "LabelSize", 4);
    ini.writeBool(kSettings, "LabelExplain", true);
    ini.writeInteger(kSettings, "InstDt", YearMonthToday());
}

std::optional<WindowSettings> LoadSettings(QPoint frame, DialogChoices& choices,
                                           SettingsState& state) {
    IniFile ini = OpenSettingsFile();
    if (!ini.sectionExists(kSettings)) {
        WriteDefaultSettings(frame, ini);
        return std::nullopt;
    }
    // The counter stops at the largest number the file's integers hold
    // rather than wrapping round to a negative one.
    const int stored = ini.readInteger(kSettings, "Count", 10);
    const int count = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
    ini.writeInteger(kSettings, "Count", count);
    if (count == 1) {
        ini.writeInteger(kSettings, "InstDt", YearMonthToday());
    } else {
        state.monthToday = YearMonthToday();
        state.monthInstalled = ini.readInteger(kSettings, "InstDt", 1001);
    }
    state.hintsOff = ini.readBool(kSettings, "HintsOff", false);

    WindowSettings window;
    window.humanReadable = ini.readBool(kSettings, "HumanReadable", true);
    window.mode = modeForRead(readString(ini, "Subset", "B"));
    window.uccEan = ini.readBool(kSettings, "UccEan", false);
    window.heightLetter = valueForRead(kHeights, readString(ini, "FontSize", "D"));
    // A stored Width outside the Width's range (tavimo/units.h) gives the default.
    window.width = readString(ini, "PointSize", "24");
    if (int points = 0; CheckWidth(utf8(window.width), points) != WidthCheck::Ok)
        window.width = QStringLiteral("24");
    window.showChecksum = ini.readBool(kSettings, "Checksum", false);
    window.noQuotes = ini.readBool(kSettings, "Quotes", false);
    window.data = readString(ini, "Data", "Bar Code");
    // "Left" and "Top" are the frame's corner, title bar included.
    window.frame =
        QPoint(ini.readInteger(kSettings, "Left", 0), ini.readInteger(kSettings, "Top", 0));
    choices.resolution = resolutionFromText(readString(ini, "Resolution", "600"));
    choices.filterIndex = filterFromText(readString(ini, "Format", "gif"));
    choices.labelSize = labelSizeFromNumber(ini.readInteger(kSettings, "LabelSize", 4));
    choices.labelExplain = ini.readBool(kSettings, "LabelExplain", true);
    return window;
}

void SaveSettings(const WindowSettings& window, const DialogChoices& choices) {
    // One atomic write: either every setting is saved or the file stays as it was.
    IniChanges changes;
    changes.setString(kSettings, "Subset", modeLetterForSave(window.mode))
        .setBool(kSettings, "HumanReadable", window.humanReadable)
        .setBool(kSettings, "UccEan", window.uccEan)
        .setString(kSettings, "FontSize", letterForSave(kHeights, window.heightLetter))
        .setString(kSettings, "PointSize", utf8(window.width))
        .setBool(kSettings, "Checksum", window.showChecksum)
        .setBool(kSettings, "Quotes", window.noQuotes)
        .setString(kSettings, "Data", utf8(window.data))
        .setInteger(kSettings, "Left", window.frame.x())
        .setInteger(kSettings, "Top", window.frame.y())
        .setString(kSettings, "Resolution", utf8(resolutionText(choices.resolution)))
        .setString(kSettings, "Format", formatText(choices.filterIndex))
        .setInteger(kSettings, "LabelSize", labelSizeFromNumber(choices.labelSize))
        .setBool(kSettings, "LabelExplain", choices.labelExplain);
    OpenSettingsFile().write(changes);
}

LabelsFromDataChoices LoadLabelsFromData(const IniFile& ini) {
    const LabelsFromDataChoices d;
    LabelsFromDataChoices c;
    c.product = readLabels(ini, "Product", d.product);
    c.data = valueNamed(kDataKinds, ini.readString(kLabelsFromData, "Data", ""), d.data);
    c.csvFile = readLabels(ini, "CsvFile", d.csvFile);
    // The first number as typed, its leading zeros kept.
    const QString first = readLabels(ini, "SequenceFirst", d.sequenceFirst);
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,18}")));
    c.sequenceFirst = digits.match(first).hasMatch() ? first : d.sequenceFirst;
    c.sequenceStep = readLabelsInteger(ini, "SequenceStep", d.sequenceStep, 1, 1000000);
    c.sequenceCount = readLabelsInteger(ini, "SequenceCount", d.sequenceCount, 1, 1000000);
    c.sequenceDigits = readLabelsInteger(ini, "SequenceDigits", d.sequenceDigits, 0, 18);
    c.barCodeField = readLabels(ini, "BarCodeField", d.barCodeField);
    for (int i = 1; i <= LabelsFromDataChoices::kTextLines; ++i)
        c.textLines << readLabels(ini, ("Text" + std::to_string(i)).c_str(), QString());
    while (!c.textLines.isEmpty() && c.textLines.last().isEmpty())
        c.textLines.removeLast();
    c.followWindow = ini.readBool(kLabelsFromData, "FollowWindow", d.followWindow);
    // The modes by the names the batch programs take with --mode.
    const ModeInfo* mode = FindMode(ini.readString(kLabelsFromData, "Mode", ""));
    c.mode = mode ? mode->mode : d.mode;
    c.uccEan = ini.readBool(kLabelsFromData, "UccEan", d.uccEan);
    c.noQuotes = ini.readBool(kLabelsFromData, "Quotes", d.noQuotes);
    c.humanReadable = ini.readBool(kLabelsFromData, "HumanReadable", d.humanReadable);
    c.copies = readLabelsInteger(ini, "Copies", d.copies, 1, 1000);
    c.firstPosition = readLabelsInteger(ini, "FirstPosition", d.firstPosition, 1, 10000);
    const std::string delimiter = ini.readString(kLabelsFromData, "Delimiter", "");
    c.csvDelimiter = delimiter == "tab"                           ? '\t'
                     : delimiter == "," || delimiter == ";"       ? delimiter[0]
                                                                  : d.csvDelimiter;
    c.csvHeader = ini.readBool(kLabelsFromData, "Header", d.csvHeader);
    c.recordFrom = readLabelsInteger(ini, "RecordFrom", 0, 0, 100000000);
    c.recordTo = readLabelsInteger(ini, "RecordTo", 0, 0, 100000000);
    c.outlines = ini.readBool(kLabelsFromData, "Outlines", d.outlines);
    c.textSize = readLabelsInteger(ini, "TextSize", int(d.textSize * 10), 40, 360) / 10.0;
    c.saveFolder = readLabels(ini, "SaveFolder", d.saveFolder);
    c.sheetsFile = readLabels(ini, "SheetsFile", d.sheetsFile);
    // The module in thousandths of a millimetre.
    c.moduleMm = readLabelsInteger(ini, "ModuleMicrons", 0, 0, 5000) / 1000.0;
    c.dpi = readLabelsInteger(ini, "Dpi", d.dpi, 0, 4800);
    return c;
}

void SaveLabelsFromData(IniFile& ini, const LabelsFromDataChoices& c) {
    // One atomic write, like the window's settings.
    IniChanges changes;
    changes.setString(kLabelsFromData, "Product", utf8(c.product));
    changes.setString(kLabelsFromData, "Data", nameOf(kDataKinds, c.data));
    changes.setString(kLabelsFromData, "CsvFile", utf8(c.csvFile));
    changes.setString(kLabelsFromData, "SequenceFirst", utf8(c.sequenceFirst));
    changes.setInteger(kLabelsFromData, "SequenceStep", c.sequenceStep);
    changes.setInteger(kLabelsFromData, "SequenceCount", c.sequenceCount);
    changes.setInteger(kLabelsFromData, "SequenceDigits", c.sequenceDigits);
    changes.setString(kLabelsFromData, "BarCodeField", utf8(c.barCodeField));
    for (int i = 1; i <= LabelsFromDataChoices::kTextLines; ++i)
        changes.setString(kLabelsFromData, "Text" + std::to_string(i),
                        utf8(c.textLines.value(i - 1)));
    changes.setBool(kLabelsFromData, "FollowWindow", c.followWindow);
    changes.setString(kLabelsFromData, "Mode", InfoOf(c.mode).name);
    changes.setBool(kLabelsFromData, "UccEan", c.uccEan);
    changes.setBool(kLabelsFromData, "Quotes", c.noQuotes);
    changes.setBool(kLabelsFromData, "HumanReadable", c.humanReadable);
    changes.setInteger(kLabelsFromData, "Copies", c.copies);
    changes.setInteger(kLabelsFromData, "FirstPosition", c.firstPosition);
    changes.setString(kLabelsFromData, "Delimiter",
                      c.csvDelimiter == '\t' ? std::string("tab")
                      : c.csvDelimiter == 0   ? std::string()
                                              : std::string(1, c.csvDelimiter));
    changes.setBool(kLabelsFromData, "Header", c.csvHeader);
    changes.setInteger(kLabelsFromData, "RecordFrom", int(c.recordFrom));
    changes.setInteger(kLabelsFromData, "RecordTo", int(c.recordTo));
    changes.setBool(kLabelsFromData, "Outlines", c.outlines);
    changes.setInteger(kLabelsFromData, "TextSize", int(std::lround(c.textSize * 10)));
    changes.setString(kLabelsFromData, "SaveFolder", utf8(c.saveFolder));
    changes.setString(kLabelsFromData, "SheetsFile", utf8(c.sheetsFile));
    changes.setInteger(kLabelsFromData, "ModuleMicrons", int(std::lround(c.moduleMm * 1000)));
    changes.setInteger(kLabelsFromData, "Dpi", c.dpi);
    ini.write(changes);
}

} // namespace tavimo
