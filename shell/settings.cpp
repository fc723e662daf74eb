#include "settings.h"

#include "desktop.h"
#include "usersetup.h"
#include <tavimo/modes.h>
#include <tavimo/picture/exportchoices.h>

#include <QCoreApplication>
#include <QFileInfo>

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
    window.width = readString(ini, "PointSize", "24");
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
    IniFile ini = OpenSettingsFile();
    ini.writeString(kSettings, "Subset", modeLetterForSave(window.mode));
    ini.writeBool(kSettings, "HumanReadable", window.humanReadable);
    ini.writeBool(kSettings, "UccEan", window.uccEan);
    ini.writeString(kSettings, "FontSize", letterForSave(kHeights, window.heightLetter));
    ini.writeString(kSettings, "PointSize", utf8(window.width));
    ini.writeBool(kSettings, "Checksum", window.showChecksum);
    ini.writeBool(kSettings, "Quotes", window.noQuotes);
    ini.writeString(kSettings, "Data", utf8(window.data));
    ini.writeInteger(kSettings, "Left", window.frame.x());
    ini.writeInteger(kSettings, "Top", window.frame.y());
    ini.writeString(kSettings, "Resolution", utf8(resolutionText(choices.resolution)));
    ini.writeString(kSettings, "Format", formatText(choices.filterIndex));
    ini.writeInteger(kSettings, "LabelSize", labelSizeFromNumber(choices.labelSize));
    ini.writeBool(kSettings, "LabelExplain", choices.labelExplain);
}

} // namespace tavimo
