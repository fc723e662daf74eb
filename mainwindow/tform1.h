// The main window: data, options, the Make and Insert commands, the font
// string and the preview, and the buttons that lead to the other windows.
#pragma once

#include "tavimo/encoder.h"

#include <QWidget>
#include <functional>
#include <memory>

class QDialog;

namespace Ui {
class TForm1;
}

namespace tavimo {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by their names.
    Ui::TForm1& controls() { return *ui; }

    // True while the font string box and the preview hold a bar code made
    // from the current data and options.
    bool barCodeMade = false;
    // What the last successful Make left for the output commands.
    tavimo::LastBarCode LastBarCode;

    Mode mode() const;
    Options options() const;
    // The Width box as a whole number of points; throws UserError when the
    // text is no whole number.
    int widthValue() const;
    static int parseWidth(const QString& text);

    QString BarCodeFontName() const;
    void UpdateInfoPanel();
    void DiscardBarCode();
    void RefreshPreview();
    void RestylePreviewBarCode();
    void ShowBarCodeError(const QString& message);

    // Commands.
    void MakeBarCodeClickClick();
    void BitBtn1Click();
    void CopyClipBoardClickClick();
    void PrintBarCodeClickClick();
    void PrintLabelsClick();
    void BuildGraphicClick();
    void SpeedButton1Click(); // tips
    void SpeedButton2Click(); // controls list
    void SpeedButton8Click(); // About
    void SpeedButton9Click(); // help
    void StaticText2Click();  // web address
    void TipCheckBoxClick();

    // Option reactions.
    void SubSetAClick();
    void UCCEANClick();
    void HumanReadableClick();
    void FontAClick();
    void PointSizeChange();

    void focusData();

    // The windows this one opens, created by the application at start.
    struct Windows {
        QDialog* warningBox = nullptr;
        QDialog* tip = nullptr;
        QDialog* about = nullptr;
        QDialog* labels = nullptr;
        QDialog* convert = nullptr;
    };
    Windows windows;
    // Writes the tip check box to the settings; set by the application.
    std::function<void(bool)> tipCheckBoxChanged;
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
    template <class F> auto guarded(F handler);
    void connectControls();
    void applyFonts();
    void runStartUp();
    void setPreviewFromMake(const Encoding& e, int points);

    std::unique_ptr<Ui::TForm1> ui;
    bool startUpDone = false;
};

} // namespace tavimo
