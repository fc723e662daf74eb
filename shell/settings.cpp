/*
 * Moves the user's choices between an INI file and the structures the window and its dialogs work
 * with. LoadSettings comes first in a run: it counts the start, saves, and then restores the
 * window, or writes defaults when the section is missing. SaveSettings turns the same structures
 * back into one set of changes. The second section has a reader and a writer of its own, shared by
 * IniDocument and IniFile. Small tables and range checks sit between text and values, so an
 * unknown letter or a number out of range ends as a usable value.
 */
#include "settings.h"

#include "desktop.h"
#include "exportfilters.h"
#include "settingsfile.h"
#include "usersetup.h"
#include <tavimo/modes.h>
#include <tavimo/units.h>

#include <QRegularExpression>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace tavimo {

namespace {

using settingsfile::kLabelsFromData;
using settingsfile::kSettings;
namespace key = settingsfile::window;
namespace lfd = settingsfile::labelsfromdata;

// Text goes into the file as UTF-8; readString and readLabels decode it with fromStdString, which
// expects the same, so accented data survives a save and a load.
std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

QString readString(const IniDocument& ini, const char* key, const char* def) {
    return QString::fromStdString(ini.readString(kSettings, key, def));
}

// The letters that stand for the heights in "FontSize". Reading takes the
// row of the stored letter, any other text the last row; saving writes the
// letter of the value, the last row's for any other value.
template <class T> struct Letter {
    T value;
    const char* letter;
};

// The order matters: the last row is the fallback of valueForRead and letterForSave, so a row
// added at the end changes what unknown text means.
constexpr Letter<char> kHeights[] = {
    {'a', "A"}, {'b', "B"}, {'c', "C"}, {'d', "D"}, {'e', "E"}, {'f', "F"},
};

// "Subset" holds the mode table's settings value; an unknown letter reads,
// and a mode the window does not offer saves, as AutoSense's.
Mode modeForRead(const QString& stored) {
    // The lookup gives null for a letter it does not know, so the row is tested before its mode is
    // taken.
    const ModeInfo* row = FindModeBySettingsValue(stored.toStdString());
    return row ? row->mode : Mode::AutoSense;
}

const char* modeLetterForSave(Mode mode) {
    const std::string_view letter = InfoOf(mode).settingsValue;
    // The caller gets a bare pointer, so the letter must be text that outlives this call and ends
    // with a null character.
    return (letter.empty() ? InfoOf(Mode::AutoSense).settingsValue : letter).data();
}

template <class T, std::size_t N>
T valueForRead(const Letter<T> (&rows)[N], const QString& stored) {
    // The last row is not compared, as it is the answer whenever the others fail. The comparison
    // is exact: with kHeights "B" gives 'b', while "b", "Z" and an empty text all give 'f'.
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
    return QString::fromStdString(exportDpiSettingsText(resolution));
}

int filterFromText(const QString& text) {
    return exportFilterFromSettings(text.toStdString());
}

std::string_view formatText(int filterIndex) {
    return exportFilterSettingsText(filterIndex);
}

// Used for reading and for saving, so the file and the dialog both stay within 1 to 9: 3 stays 3,
// while 0, -1 and 12 become 9.
int labelSizeFromNumber(int stored) {
    return stored >= 1 && stored <= 8 ? stored : 9;
}

// ---- The "Labels from Data" section ----

constexpr Letter<LabelDataKind> kDataKinds[] = {
    {LabelDataKind::Csv, "csv"},
    {LabelDataKind::Sequence, "sequence"},
    {LabelDataKind::BarCode, "barcode"},
};

// The row of the stored name, or def when it is none of them.
template <class T, std::size_t N>
T valueNamed(const Letter<T> (&rows)[N], const std::string& stored, T def) {
    // Unlike valueForRead, every row is compared and the fallback is the caller's, so the order of
    // the rows does not matter here.
    for (const Letter<T>& row : rows)
        if (stored == row.letter)
            return row.value;
    return def;
}

template <class T, std::size_t N> const char* nameOf(const Letter<T> (&rows)[N], T value) {
    for (const Letter<T>& row : rows)
        if (row.value == value)
            return row.letter;
    // A value without a row is saved under the first row's name, "csv" for kDataKinds.
    return rows[0].letter;
}

// A template, so that the same reading code serves both IniDocument and IniFile; they need only
// the same read methods.
template <class Ini> QString readLabels(const Ini& ini, const char* key, const QString& def) {
    return QString::fromStdString(ini.readString(kLabelsFromData, key, utf8(def)));
}

// An integer of the section within [low, high], else def.
template <class Ini>
int readLabelsInteger(const Ini& ini, const char* key, int def, int low, int high) {
    const int v = ini.readInteger(kLabelsFromData, key, def);
    // A number out of range is not moved to the nearest limit but replaced by def: 5000 copies
    // with a limit of 1000 gives the default number of copies, not 1000.
    return v >= low && v <= high ? v : def;
}

} // namespace

QString settingsFilePath() {
    // No separator is put between the two, so the product folder's path has to end with one.
    return productFolder() + productSettingsFileName();
}

IniDocument OpenSettingsDocument() {
    return IniDocument(toPath(settingsFilePath()));
}

int YearMonthToday() {
    const QDate today = desktop().today();
    // May 2031 gives 31 × 100 + 5 = 3105. December 2031 gives 3112 and January 2032 gives 3201, so
    // the plain difference of two such numbers is not a count of months.
    return (today.year() % 100) * 100 + today.month();
}

// Only sets values in the document; the caller saves. Apart from the position and the month, the
// values equal those LoadSettings takes for missing keys, so a change to one list belongs in the
// other too. The start counter and the hints switch are not written, and the next start takes
// LoadSettings' defaults for them.
void WriteDefaultSettings(QPoint frame, IniDocument& ini) {
    ini.writeString(kSettings, key::kMode, "B");
    ini.writeBool(kSettings, key::kHumanReadable, true);
    ini.writeBool(kSettings, key::kUccEan, false);
    ini.writeString(kSettings, key::kHeight, "D");
    ini.writeString(kSettings, key::kWidth, "24");
    ini.writeBool(kSettings, key::kShowChecksum, false);
    ini.writeBool(kSettings, key::kNoQuotes, false);
    ini.writeString(kSettings, key::kData, "Bar Code");
    ini.writeInteger(kSettings, key::kLeft, frame.x());
    ini.writeInteger(kSettings, key::kTop, frame.y());
    ini.writeString(kSettings, key::kResolution, exportDpiSettingsText(kExportDefaultDpi));
    ini.writeString(kSettings, key::kFormat, exportFilterSettingsText(kExportInitialFilterIndex));
    ini.writeInteger(kSettings, key::kLabelSize, 4);
    ini.writeBool(kSettings, key::kLabelExplain, true);
    ini.writeInteger(kSettings, key::kInstallMonth, YearMonthToday());
}

std::optional<WindowSettings> LoadSettings(IniDocument& ini, QPoint frame, DialogChoices& choices,
                                           SettingsState& state) {
    // The test is for the section, not the file: a file that holds only the tip sections still
    // counts as a first start. On this path choices and state stay as the caller passed them.
    if (!ini.sectionExists(kSettings)) {
        WriteDefaultSettings(frame, ini);
        ini.save();
        return std::nullopt;
    }
    // The counter stops at the largest number the file's integers hold
    // rather than wrapping round to a negative one.
    const int stored = ini.readInteger(kSettings, key::kStartCount, 10);
    const int count = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
    ini.writeInteger(kSettings, key::kStartCount, count);
    // The counter reaches 1 only when the file held 0. The month then starts afresh from today,
    // and the two months in state are left alone.
    if (count == 1) {
        ini.writeInteger(kSettings, key::kInstallMonth, YearMonthToday());
    } else {
        state.monthToday = YearMonthToday();
        // The default has the form of YearMonthToday: January of a year ending in 10.
        state.monthInstalled = ini.readInteger(kSettings, key::kInstallMonth, 1001);
    }
    state.hintsOff = ini.readBool(kSettings, key::kHintsOff, false);
    // The start's one write: the counter and the month survive a crash, and
    // a read-only file is reported before anything is restored.
    ini.save();

    // From here on the document is only read. A value replaced below changes in window or choices
    // alone; the file keeps its old text until SaveSettings runs.
    WindowSettings window;
    window.humanReadable = ini.readBool(kSettings, key::kHumanReadable, true);
    window.mode = modeForRead(readString(ini, key::kMode, "B"));
    window.uccEan = ini.readBool(kSettings, key::kUccEan, false);
    // A missing key and an unknown letter differ: the first reads as "D" and gives 'd', the second
    // gives 'f', the last row.
    window.heightLetter = valueForRead(kHeights, readString(ini, key::kHeight, "D"));
    // A stored Width outside the Width's range (tavimo/units.h) gives the default.
    window.width = readString(ini, key::kWidth, "24");
    // The check needs points for its result, but the number is not used here: the window keeps the
    // width as text.
    if (int points = 0; CheckWidth(utf8(window.width), points) != WidthCheck::Ok)
        window.width = QStringLiteral("24");
    window.showChecksum = ini.readBool(kSettings, key::kShowChecksum, false);
    window.noQuotes = ini.readBool(kSettings, key::kNoQuotes, false);
    window.data = readString(ini, key::kData, "Bar Code");
    // "Left" and "Top" are the frame's corner, title bar included.
    window.frame =
        QPoint(ini.readInteger(kSettings, key::kLeft, 0), ini.readInteger(kSettings, key::kTop, 0));
    // Fresh defaults, not the values already in choices, stand in for missing keys. They are
    // turned into settings text first because the default takes the same way through the parser as
    // a stored value.
    const DialogChoices defaults;
    choices.resolution = resolutionFromText(
        readString(ini, key::kResolution, exportDpiSettingsText(defaults.resolution).c_str()));
    choices.filterIndex = filterFromText(
        readString(ini, key::kFormat, exportFilterSettingsText(defaults.filterIndex).data()));
    // A missing key gives 4, but a stored number outside 1 to 8 gives 9.
    choices.labelSize = labelSizeFromNumber(ini.readInteger(kSettings, key::kLabelSize, 4));
    choices.labelExplain = ini.readBool(kSettings, key::kLabelExplain, true);
    return window;
}

// The start counter, the month of the first run and the hints switch are not among the changes, as
// they are not part of the window's state.
void SaveSettings(IniDocument& ini, const WindowSettings& window, const DialogChoices& choices) {
    // Saved with the document's one atomic write: either every setting is
    // saved or the file stays as it was.
    IniChanges changes;
    // The mode, the height and the label size are brought to a value the file can hold on the way
    // out. The width goes out as it stands and is checked at the next load.
    changes.setString(kSettings, key::kMode, modeLetterForSave(window.mode))
        .setBool(kSettings, key::kHumanReadable, window.humanReadable)
        .setBool(kSettings, key::kUccEan, window.uccEan)
        .setString(kSettings, key::kHeight, letterForSave(kHeights, window.heightLetter))
        .setString(kSettings, key::kWidth, utf8(window.width))
        .setBool(kSettings, key::kShowChecksum, window.showChecksum)
        .setBool(kSettings, key::kNoQuotes, window.noQuotes)
        .setString(kSettings, key::kData, utf8(window.data))
        .setInteger(kSettings, key::kLeft, window.frame.x())
        .setInteger(kSettings, key::kTop, window.frame.y())
        .setString(kSettings, key::kResolution, utf8(resolutionText(choices.resolution)))
        .setString(kSettings, key::kFormat, formatText(choices.filterIndex))
        .setInteger(kSettings, key::kLabelSize, labelSizeFromNumber(choices.labelSize))
        .setBool(kSettings, key::kLabelExplain, choices.labelExplain);
    ini.write(changes);
}

namespace {

template <class Ini> LabelsFromDataChoices loadLabelsFromData(const Ini& ini) {
    // Two objects: d keeps the defaults and is the source of the fallbacks, c collects the result.
    const LabelsFromDataChoices d;
    LabelsFromDataChoices c;
    c.product = readLabels(ini, lfd::kProduct, d.product);
    // An absent key reads as an empty text, which matches no row and so gives the default.
    c.data = valueNamed(kDataKinds, ini.readString(kLabelsFromData, lfd::kData, ""), d.data);
    c.csvFile = readLabels(ini, lfd::kCsvFile, d.csvFile);
    // The first number as typed, its leading zeros kept.
    const QString first = readLabels(ini, lfd::kSequenceFirst, d.sequenceFirst);
    // The pattern must cover the whole text: "007" is kept, "12a" and a number of 19 digits give
    // the default. Eighteen digits always fit a signed 64-bit integer. Being static, the
    // expression is built only once.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,18}")));
    c.sequenceFirst = digits.match(first).hasMatch() ? first : d.sequenceFirst;
    c.sequenceStep = readLabelsInteger(ini, lfd::kSequenceStep, d.sequenceStep, 1, 1000000);
    c.sequenceCount = readLabelsInteger(ini, lfd::kSequenceCount, d.sequenceCount, 1, 1000000);
    c.sequenceDigits = readLabelsInteger(ini, lfd::kSequenceDigits, d.sequenceDigits, 0, 18);
    c.barCodeField = readLabels(ini, lfd::kBarCodeField, d.barCodeField);
    for (int i = 1; i <= LabelsFromDataChoices::kTextLines; ++i)
        c.textLines << readLabels(ini, (lfd::kTextPrefix + std::to_string(i)).c_str(), QString());
    // Only blank lines at the end go; one in between stays, because a line's place in the list is
    // its number. "A", "", "B", "" becomes "A", "", "B". The first test keeps last() from being
    // called on an empty list.
    while (!c.textLines.isEmpty() && c.textLines.last().isEmpty())
        c.textLines.removeLast();
    c.followWindow = ini.readBool(kLabelsFromData, lfd::kFollowWindow, d.followWindow);
    // The modes by the names the batch programs take with --mode.
    const ModeInfo* mode = FindMode(ini.readString(kLabelsFromData, lfd::kMode, ""));
    c.mode = mode ? mode->mode : d.mode;
    c.uccEan = ini.readBool(kLabelsFromData, lfd::kUccEan, d.uccEan);
    c.noQuotes = ini.readBool(kLabelsFromData, lfd::kNoQuotes, d.noQuotes);
    c.humanReadable = ini.readBool(kLabelsFromData, lfd::kHumanReadable, d.humanReadable);
    c.copies = readLabelsInteger(ini, lfd::kCopies, d.copies, 1, 1000);
    c.firstPosition = readLabelsInteger(ini, lfd::kFirstPosition, d.firstPosition, 1, 10000);
    const std::string delimiter = ini.readString(kLabelsFromData, lfd::kDelimiter, "");
    // Only the three known texts are accepted; anything else, an absent key included, gives the
    // default.
    c.csvDelimiter = delimiter == "tab"                           ? '\t'
                     : delimiter == "," || delimiter == ";"       ? delimiter[0]
                                                                  : d.csvDelimiter;
    c.csvHeader = ini.readBool(kLabelsFromData, lfd::kHeader, d.csvHeader);
    c.recordFrom = readLabelsInteger(ini, lfd::kRecordFrom, 0, 0, 100000000);
    c.recordTo = readLabelsInteger(ini, lfd::kRecordTo, 0, 0, 100000000);
    c.outlines = ini.readBool(kLabelsFromData, lfd::kOutlines, d.outlines);
    // Stored in tenths so that the file needs only integers: 85 gives 8.5 points. The limits 40
    // and 360 stand for 4 and 36 points.
    c.textSize = readLabelsInteger(ini, lfd::kTextSize, int(d.textSize * 10), 40, 360) / 10.0;
    c.saveFolder = readLabels(ini, lfd::kSaveFolder, d.saveFolder);
    c.sheetsFile = readLabels(ini, lfd::kSheetsFile, d.sheetsFile);
    // The module in thousandths of a millimetre.
    c.moduleMm = readLabelsInteger(ini, lfd::kModuleMicrons, 0, 0, 5000) / 1000.0;
    c.dpi = readLabelsInteger(ini, lfd::kDpi, d.dpi, 0, 4800);
    c.useDesign = ini.readString(kLabelsFromData, lfd::kLayout, "") == "design";
    c.designFile = readLabels(ini, lfd::kDesignFile, d.designFile);
    return c;
}

// Builds the changes without touching a file, so both SaveLabelsFromData overloads write the same
// keys. A key added here needs its counterpart in loadLabelsFromData.
IniChanges labelsFromDataChanges(const LabelsFromDataChoices& c) {
    IniChanges changes;
    changes.setString(kLabelsFromData, lfd::kProduct, utf8(c.product));
    changes.setString(kLabelsFromData, lfd::kData, nameOf(kDataKinds, c.data));
    changes.setString(kLabelsFromData, lfd::kCsvFile, utf8(c.csvFile));
    changes.setString(kLabelsFromData, lfd::kSequenceFirst, utf8(c.sequenceFirst));
    changes.setInteger(kLabelsFromData, lfd::kSequenceStep, c.sequenceStep);
    changes.setInteger(kLabelsFromData, lfd::kSequenceCount, c.sequenceCount);
    changes.setInteger(kLabelsFromData, lfd::kSequenceDigits, c.sequenceDigits);
    changes.setString(kLabelsFromData, lfd::kBarCodeField, utf8(c.barCodeField));
    // Every text key is set each time, because value() gives an empty text past the end of the
    // list. Going from four lines to two thus blanks "Text3" and "Text4" instead of leaving the
    // old lines to come back.
    for (int i = 1; i <= LabelsFromDataChoices::kTextLines; ++i)
        changes.setString(kLabelsFromData, lfd::kTextPrefix + std::to_string(i),
                        utf8(c.textLines.value(i - 1)));
    changes.setBool(kLabelsFromData, lfd::kFollowWindow, c.followWindow);
    // This section stores the mode's name, which FindMode reads back, and not the letter that the
    // main window's section uses.
    changes.setString(kLabelsFromData, lfd::kMode, InfoOf(c.mode).name);
    changes.setBool(kLabelsFromData, lfd::kUccEan, c.uccEan);
    changes.setBool(kLabelsFromData, lfd::kNoQuotes, c.noQuotes);
    changes.setBool(kLabelsFromData, lfd::kHumanReadable, c.humanReadable);
    changes.setInteger(kLabelsFromData, lfd::kCopies, c.copies);
    changes.setInteger(kLabelsFromData, lfd::kFirstPosition, c.firstPosition);
    // A tab is spelled out as a word, and 0 becomes an empty text, which reads back as the default
    // delimiter.
    changes.setString(kLabelsFromData, lfd::kDelimiter,
                      c.csvDelimiter == '\t' ? std::string("tab")
                      : c.csvDelimiter == 0   ? std::string()
                                              : std::string(1, c.csvDelimiter));
    changes.setBool(kLabelsFromData, lfd::kHeader, c.csvHeader);
    changes.setInteger(kLabelsFromData, lfd::kRecordFrom, int(c.recordFrom));
    changes.setInteger(kLabelsFromData, lfd::kRecordTo, int(c.recordTo));
    changes.setBool(kLabelsFromData, lfd::kOutlines, c.outlines);
    // Rounded, not cut off: a binary fraction times ten can land just below the whole number, and
    // a plain cast would then lose a tenth at a save.
    changes.setInteger(kLabelsFromData, lfd::kTextSize, int(std::lround(c.textSize * 10)));
    changes.setString(kLabelsFromData, lfd::kSaveFolder, utf8(c.saveFolder));
    changes.setString(kLabelsFromData, lfd::kSheetsFile, utf8(c.sheetsFile));
    changes.setInteger(kLabelsFromData, lfd::kModuleMicrons, int(std::lround(c.moduleMm * 1000)));
    changes.setInteger(kLabelsFromData, lfd::kDpi, c.dpi);
    changes.setString(kLabelsFromData, lfd::kLayout, c.useDesign ? "design" : "");
    changes.setString(kLabelsFromData, lfd::kDesignFile, utf8(c.designFile));
    return changes;
}

} // namespace

LabelsFromDataChoices LoadLabelsFromData(const IniDocument& ini) {
    return loadLabelsFromData(ini);
}

LabelsFromDataChoices LoadLabelsFromData(const IniFile& ini) {
    return loadLabelsFromData(ini);
}

void SaveLabelsFromData(IniDocument& ini, const LabelsFromDataChoices& choices) {
    ini.write(labelsFromDataChanges(choices));
}

void SaveLabelsFromData(IniFile& ini, const LabelsFromDataChoices& choices) {
    // One atomic write, like the window's settings.
    ini.write(labelsFromDataChanges(choices));
}

} // namespace tavimo
