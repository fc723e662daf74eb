#include "settings.h"

#include "exportchoices.h"
#include "placement.h"
#include "platform.h"
#include "tform1.h"
#include "ui_TForm1.h"
#include "usersetup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace tavimo {

namespace {

constexpr const char* kSettings = "Settings";

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

QString readString(const IniFile& ini, const char* key, const char* def) {
    return QString::fromStdString(ini.readString(kSettings, key, def));
}

// The radio buttons that stand for the letters of "Subset" and "FontSize".
// Reading takes the row of the stored letter, any other text the last row;
// saving writes the letter of the first checked row.
struct LetterRow {
    QRadioButton* Ui::TForm1::*button;
    const char* letter;
};

constexpr LetterRow kSubsets[] = {
    {&Ui::TForm1::SubsetA, "A"}, {&Ui::TForm1::SubsetB, "B"}, {&Ui::TForm1::SubsetC, "C"},
    {&Ui::TForm1::SCC14, "D"},   {&Ui::TForm1::SSCC18, "E"},  {&Ui::TForm1::AutoSense, "F"},
};

constexpr LetterRow kHeights[] = {
    {&Ui::TForm1::FontA, "A"}, {&Ui::TForm1::FontB, "B"}, {&Ui::TForm1::FontC, "C"},
    {&Ui::TForm1::FontD, "D"}, {&Ui::TForm1::FontE, "E"}, {&Ui::TForm1::FontF, "F"},
};

template <std::size_t N>
QRadioButton* rowForRead(Ui::TForm1& ui, const LetterRow (&rows)[N], const QString& stored) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (stored == QLatin1String(rows[i].letter))
            return ui.*(rows[i].button);
    return ui.*(rows[N - 1].button);
}

template <std::size_t N> const char* letterForSave(Ui::TForm1& ui, const LetterRow (&rows)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if ((ui.*(rows[i].button))->isChecked())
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

std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

IniFile OpenSettingsFile() {
    return IniFile(toPath(settingsFilePath()));
}

int YearMonthToday() {
    const QDate today = platform().today();
    return (today.year() % 100) * 100 + today.month();
}

void WriteDefaultSettings(TForm1& form, IniFile& ini) {
    ini.writeString(kSettings, "Subset", "B");
    ini.writeBool(kSettings, "HumanReadable", true);
    ini.writeBool(kSettings, "UccEan", false);
    ini.writeString(kSettings, "FontSize", "D");
    ini.writeString(kSettings, "PointSize", "24");
    ini.writeBool(kSettings, "Checksum", false);
    ini.writeBool(kSettings, "Quotes", false);
    ini.writeString(kSettings, "Data", "Bar Code");
    ini.writeInteger(kSettings, "Left", form.x());
    ini.writeInteger(kSettings, "Top", form.y());
    ini.writeString(kSettings, "Resolution", "600");
    ini.writeString(kSettings, "Format", "gif");
    ini.writeInteger(kSettings, "LabelSize", 4);
    ini.writeBool(kSettings, "LabelExplain", true);
    ini.writeInteger(kSettings, "InstDt", YearMonthToday());
}

void LoadSettings(TForm1& form, DialogChoices& choices, SettingsState& state) {
    IniFile ini = OpenSettingsFile();
    if (!ini.sectionExists(kSettings)) {
        WriteDefaultSettings(form, ini);
        return;
    }
    const int count = ini.readInteger(kSettings, "Count", 10) + 1;
    ini.writeInteger(kSettings, "Count", count);
    if (count == 1) {
        ini.writeInteger(kSettings, "InstDt", YearMonthToday());
    } else {
        state.monthToday = YearMonthToday();
        state.monthInstalled = ini.readInteger(kSettings, "InstDt", 1001);
    }
    state.hintsOff = ini.readBool(kSettings, "HintsOff", false);

    Ui::TForm1& ui = form.controls();
    ui.HumanReadable->setChecked(ini.readBool(kSettings, "HumanReadable", true));
    QRadioButton* subset = rowForRead(ui, kSubsets, readString(ini, "Subset", "B"));
    subset->setChecked(true);
    if (subset == ui.AutoSense)
        ui.HumanReadable->setChecked(false);
    ui.UCCEAN->setChecked(ini.readBool(kSettings, "UccEan", false));
    rowForRead(ui, kHeights, readString(ini, "FontSize", "D"))->setChecked(true);
    ui.PointSize->setEditText(readString(ini, "PointSize", "24"));
    ui.DispSums->setChecked(ini.readBool(kSettings, "Checksum", false));
    ui.Quotes->setChecked(ini.readBool(kSettings, "Quotes", false));
    ui.BarTextInput->setText(readString(ini, "Data", "Bar Code"));
    // "Left" and "Top" are the frame's corner, title bar included.
    moveFrameTo(&form,
                QPoint(ini.readInteger(kSettings, "Left", 0), ini.readInteger(kSettings, "Top", 0)));
    choices.resolution = resolutionFromText(readString(ini, "Resolution", "600"));
    choices.filterIndex = filterFromText(readString(ini, "Format", "gif"));
    choices.labelSize = labelSizeFromNumber(ini.readInteger(kSettings, "LabelSize", 4));
    choices.labelExplain = ini.readBool(kSettings, "LabelExplain", true);
}

void SaveSettings(TForm1& form, const DialogChoices& choices) {
    IniFile ini = OpenSettingsFile();
    Ui::TForm1& ui = form.controls();
    ini.writeString(kSettings, "Subset", letterForSave(ui, kSubsets));
    ini.writeBool(kSettings, "HumanReadable", ui.HumanReadable->isChecked());
    ini.writeBool(kSettings, "UccEan", ui.UCCEAN->isChecked());
    ini.writeString(kSettings, "FontSize", letterForSave(ui, kHeights));
    ini.writeString(kSettings, "PointSize", utf8(ui.PointSize->currentText()));
    ini.writeBool(kSettings, "Checksum", ui.DispSums->isChecked());
    ini.writeBool(kSettings, "Quotes", ui.Quotes->isChecked());
    ini.writeString(kSettings, "Data", utf8(ui.BarTextInput->text()));
    ini.writeInteger(kSettings, "Left", form.x());
    ini.writeInteger(kSettings, "Top", form.y());
    ini.writeString(kSettings, "Resolution", utf8(resolutionText(choices.resolution)));
    ini.writeString(kSettings, "Format", formatText(choices.filterIndex));
    ini.writeInteger(kSettings, "LabelSize", labelSizeFromNumber(choices.labelSize));
    ini.writeBool(kSettings, "LabelExplain", choices.labelExplain);
}

} // namespace tavimo
