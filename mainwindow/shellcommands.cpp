// Help, the controls list, About, the tips and the web address.
#include "tform1.h"

#include "platform.h"
#include "ui_TForm1.h"

#include <QDialog>
#include <QDir>

namespace tavimo {

QString TForm1::helpFile() {
    return dataFolder() + QStringLiteral("/help/tavimo.htm");
}

QString TForm1::controlsPage() {
    return dataFolder() + QStringLiteral("/help/tavimohlp/tavimo.htm");
}

void TForm1::SpeedButton9Click() {
    openForUser(this, {QStringLiteral("The help"), QStringLiteral("a web browser"), helpFile(),
                       QStringLiteral("open"), QString()});
    focusData();
}

void TForm1::SpeedButton2Click() {
    focusData();
    openForUser(this, {QStringLiteral("The list of the program's controls"),
                       QStringLiteral("a web browser"), controlsPage(), QStringLiteral("open"),
                       QString()});
}

void TForm1::StaticText2Click() {
    focusData();
    openForUser(this, {QStringLiteral("The product's web page"), QStringLiteral("a web browser"),
                       kProductPage, QString(), QString()});
}

void TForm1::SpeedButton8Click() {
    if (windows.about)
        windows.about->exec();
    focusData();
}

void TForm1::SpeedButton1Click() {
    if (windows.tip)
        windows.tip->exec();
    focusData();
}

void TForm1::TipCheckBoxClick() {
    if (tipCheckBoxChanged)
        tipCheckBoxChanged(ui->TipCheckBox->isChecked());
    focusData();
}

} // namespace tavimo
