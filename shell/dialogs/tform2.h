// The About box: the product, its version, the maker's address, a link to
// the update check and the product manual.
#pragma once

#include "placement.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TForm2;
}

namespace tavimo {

class TForm2 : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; focusData gives the focus back
    // to the main window's data box.
    explicit TForm2(QWidget* mainWindow, std::function<void()> focusData = {});
    ~TForm2() override;

    Ui::TForm2& controls() { return *ui; }

    // Shows "V" and the version in CurVersion.
    void showVersion();
    // Opens the update-check page for this product and version; the box stays open.
    void CurVersionClick();
    // Opens the product manual; the box stays open.
    void BitBtn2Click();

    static const QString kUpdateCheckPage;
    static QString manualFile();
    // "Copyright © <this year> Quenlar Fonts".
    static QString rightsHolderLine();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> focusData;
    std::unique_ptr<Ui::TForm2> ui;
};

} // namespace tavimo
