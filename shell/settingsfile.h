// The settings file's layout: its name, its sections and their keys. Every
// reader and writer of the file (the program, the tip dialog, the set-up step
// of tavimo-setup and of a first start) takes them from here. They are what
// users' files hold, so they never change.
#pragma once

namespace tavimo::settingsfile {

// The program file the settings file is named after: "tavimo" gives
// "tavimotips.ini" (see settingsFileName in usersetup.h). The tips file that
// comes with the data has the same name.
inline constexpr const char* kProgramFileName = "tavimo";

// The sections.
inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kTipOfTheDay = "TipoftheDay";
inline constexpr const char* kTips = "Tips";
inline constexpr const char* kLabelsFromData = "LabelsFromData";

// [Settings]: the main window, the export and label dialogs' choices, the
// start counter and the month of the first run.
namespace window {
inline constexpr const char* kMode = "Subset";
inline constexpr const char* kHumanReadable = "HumanReadable";
inline constexpr const char* kUccEan = "UccEan";
inline constexpr const char* kHeight = "FontSize";
inline constexpr const char* kWidth = "PointSize";
inline constexpr const char* kShowChecksum = "Checksum";
inline constexpr const char* kNoQuotes = "Quotes";
inline constexpr const char* kData = "Data";
inline constexpr const char* kLeft = "Left";
inline constexpr const char* kTop = "Top";
inline constexpr const char* kResolution = "Resolution";
inline constexpr const char* kFormat = "Format";
inline constexpr const char* kLabelSize = "LabelSize";
inline constexpr const char* kLabelExplain = "LabelExplain";
inline constexpr const char* kInstallMonth = "InstDt";
inline constexpr const char* kStartCount = "Count";
inline constexpr const char* kHintsOff = "HintsOff";
} // namespace window

// [TipoftheDay]: whether tips show at start and where the tips stand; the
// tips themselves are [Tips], keyed "0", "1", ….
namespace tips {
inline constexpr const char* kEnabled = "Enabled";
inline constexpr const char* kPosition = "Position";
inline constexpr const char* kMaximum = "Maximum";
} // namespace tips

// [LabelsFromData]: the "Labels from Data" dialog's choices.
namespace labelsfromdata {
inline constexpr const char* kProduct = "Product";
inline constexpr const char* kData = "Data";
inline constexpr const char* kCsvFile = "CsvFile";
inline constexpr const char* kSequenceFirst = "SequenceFirst";
inline constexpr const char* kSequenceStep = "SequenceStep";
inline constexpr const char* kSequenceCount = "SequenceCount";
inline constexpr const char* kSequenceDigits = "SequenceDigits";
inline constexpr const char* kBarCodeField = "BarCodeField";
// The text lines' keys: "Text1", "Text2", ….
inline constexpr const char* kTextPrefix = "Text";
inline constexpr const char* kFollowWindow = "FollowWindow";
inline constexpr const char* kMode = "Mode";
inline constexpr const char* kUccEan = "UccEan";
inline constexpr const char* kNoQuotes = "Quotes";
inline constexpr const char* kHumanReadable = "HumanReadable";
inline constexpr const char* kCopies = "Copies";
inline constexpr const char* kFirstPosition = "FirstPosition";
// The CSV file's delimiter: "", ",", ";" or "tab".
inline constexpr const char* kDelimiter = "Delimiter";
inline constexpr const char* kHeader = "Header";
inline constexpr const char* kRecordFrom = "RecordFrom";
inline constexpr const char* kRecordTo = "RecordTo";
inline constexpr const char* kOutlines = "Outlines";
// Tenths of a point.
inline constexpr const char* kTextSize = "TextSize";
inline constexpr const char* kSaveFolder = "SaveFolder";
inline constexpr const char* kSheetsFile = "SheetsFile";
// Thousandths of a millimetre.
inline constexpr const char* kModuleMicrons = "ModuleMicrons";
inline constexpr const char* kDpi = "Dpi";
// The labels' layout: "" (the fixed layout) or "design".
inline constexpr const char* kLayout = "Layout";
// The gLabels project last chosen as the design.
inline constexpr const char* kDesignFile = "DesignFile";
} // namespace labelsfromdata

} // namespace tavimo::settingsfile
