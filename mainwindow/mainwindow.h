// The main window: data, options, the Make and Insert commands, the font
// string and the preview, and the buttons that lead to the other windows.
#pragma once

#include "snapshot.h"
#include "tavimo/encoder.h"
#include "windowsettings.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QDialog;
class QRadioButton;

namespace Ui {
class MainWindow;
}

namespace tavimo {

class ClipboardWarningDialog;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The bar code of the last Make while the font string box and the
    // preview show it; none before a Make, after a failed one and once a
    // change of the options has discarded it. Every output reads this.
    const std::optional<MadeBarCode>& madeBarCode() const { return made; }
    bool hasBarCode() const { return made.has_value(); }

    Mode mode() const;
    Options options() const;
    // The Width box as a whole number of points; throws UserError when the
    // text is no whole number.
    int widthValue() const;
    // The Width box, read once.
    WidthEntry width() const;

    // What the output commands read, as plain values taken now.
    BarCodeSnapshot snapshot() const;
    // The snapshot of Copy: selects the whole preview first (the selection
    // stays), as copying it does.
    BarCodeSnapshot copySnapshot();
    // For the label dialog: copy snapshots, taken when Print is clicked.
    SnapshotSource labelsSource();
    // For the export dialog: snapshots taken each time Save As is clicked.
    SnapshotSource exportSource();

    // The options, data, width and frame position the settings file keeps.
    WindowSettings settings() const;
    // Restores them, each control in turn, its reaction included.
    void applySettings(const WindowSettings& settings);

    // The "Show tips at startup" check box.
    bool tipsAtStart() const;
    void setTipsAtStart(bool on);
    // Selects the whole data box and gives it the focus.
    void selectData();

    QString BarCodeFontName() const;
    void updateInfoPanel();
    void discardBarCode();
    void refreshPreview();
    void restylePreviewBarCode();
    void showBarCodeError(const QString& message);

    // Commands.
    void make();
    void insertSpecialCharacter();
    void copyToClipboard();
    void printSample();
    void openLabelDialog();
    void openExportDialog();
    void openLabelsFromData();
    void showTip(); // tips
    void openControlsList(); // controls list
    void showAbout(); // About
    void openHelp(); // help
    void openProductPage();  // web address
    void tipsAtStartToggled();

    // Option reactions.
    void modeChanged();
    void uccEanChanged();
    void humanReadableChanged();
    void lookChanged();
    void widthTextChanged();

    void focusData();

    // The windows this one opens, created by the application at start.
    struct Windows {
        ClipboardWarningDialog* clipboardWarning = nullptr;
        QDialog* tip = nullptr;
        QDialog* about = nullptr;
        QDialog* labelDialog = nullptr;
        QDialog* exportDialog = nullptr;
        QDialog* labelsFromData = nullptr;
    };
    Windows windows;
    // Writes the tip check box to the settings; set by the application.
    std::function<void(bool)> tipsAtStartChanged;
    // Runs once, when the window first becomes active after it is shown.
    std::function<void()> startUp;
    // Runs when the window closes; an error it raises is shown and the
    // window closes all the same.
    std::function<void()> closing;

    // The help documents, opened through the shell.
    static QString helpFile();
    static QString controlsPage();
    static const QString kProductPage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The height buttons A to F.
    std::array<QRadioButton*, 6> heightButtons() const;
    // The checked height button's letter 'a' to 'f'; '\0' when none is.
    char checkedHeight() const;
    QRadioButton* modeButton(Mode mode) const;
    // The mode of the checked mode button; none when no button is checked.
    std::optional<Mode> checkedMode() const;
    // A mode with a line of its own under the bars: SCC-14 or SSCC-18.
    bool shippingChosen() const;
    void connectControls();
    void applyFonts();
    void runStartUp();
    void setPreviewFromMake(const MadeBarCode& barCode, int points);

    std::unique_ptr<Ui::MainWindow> ui;
    // SubsetA to AutoSense, each with its Mode as its id.
    QButtonGroup* modeButtons = nullptr;
    bool startUpDone = false;
    std::optional<MadeBarCode> made;
};

} // namespace tavimo
