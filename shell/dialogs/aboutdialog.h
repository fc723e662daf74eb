// The About box: the product, its version, the maker's address, a link to
// the update check and the product manual.
#pragma once

#include "placement.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class AboutDialog;
}

namespace tavimo {

class AboutDialog : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; focusData gives the focus back
    // to the main window's data box.
    explicit AboutDialog(QWidget* mainWindow, std::function<void()> focusData = {});
    ~AboutDialog() override;

    Ui::AboutDialog& controls() { return *ui; }

    // Shows "V" and the version in the version link.
    void showVersion();
    // Opens the update-check page for this product and version; the box stays open.
    void checkForUpdates();
    // Opens the product manual; the box stays open.
    void openManual();

    static const QString kUpdateCheckPage;
    static QString manualFile();
    // "Copyright © <this year> Quenlar Fonts".
    static QString rightsHolderLine();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> focusData;
    std::unique_ptr<Ui::AboutDialog> ui;
};

} // namespace tavimo
