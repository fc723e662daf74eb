#include "program.h"

#include "platform.h"
#include "ui_TForm1.h"
#include <tavimo/version.h>

#include <QApplication>
#include <QDir>
#include <QLabel>

namespace tavimo {

namespace {

// Swallows every tool tip of the application.
class NoHints : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

} // namespace

Program::Program()
    : warningBox(&form1), tip(&form1), about(&form1), labels(&form1), convert(&form1),
      reminder(&form1) {
    form1.windows.warningBox = &warningBox;
    form1.windows.tip = &tip;
    form1.windows.about = &about;
    form1.windows.labels = &labels;
    form1.windows.convert = &convert;
    form1.startUp = [this] { HelpCheck(); };
    form1.closing = [this] { FormClose(); };
    form1.tipCheckBoxChanged = [this](bool on) {
        if (state.productFolderFound)
            OpenSettingsFile().writeBool("TipoftheDay", "Enabled", on);
    };
}

DialogChoices Program::currentChoices() const {
    DialogChoices c;
    c.resolution = convert.resolution();
    c.filterIndex = convert.filterIndex();
    c.labelSize = labels.labelSize();
    c.labelExplain = labels.explain();
    return c;
}

void Program::applyChoices(const DialogChoices& c) {
    convert.setResolution(c.resolution);
    convert.setFilterIndex(c.filterIndex);
    labels.setLabelSize(c.labelSize);
    labels.setExplain(c.labelExplain);
}

void Program::switchOffHints() {
    qApp->installEventFilter(new NoHints(qApp));
}

void Program::HelpCheck() {
    Ui::TForm1& ui = form1.controls();
    if (auto* version = about.findChild<QLabel*>(QStringLiteral("CurVersion")))
        version->setText(QStringLiteral("V") + QLatin1String(kVersion));
    for (QWidget* w : QApplication::allWidgets())
        w->setToolTipDuration(6000);

    const QString folder = productFolder();
    state.productFolderFound = QDir(folder).exists();
    if (!state.productFolderFound) {
        platform().warning(
            &form1, QStringLiteral("The folder %1 is missing, please re-install this product.")
                        .arg(folder));
    } else {
        DialogChoices choices = currentChoices();
        LoadSettings(form1, choices, state);
        applyChoices(choices);
        if (state.hintsOff)
            switchOffHints();

        IniFile ini = OpenSettingsFile();
        if (state.monthToday - state.monthInstalled <= 100) {
            if (ini.sectionExists("TipoftheDay")) {
                ui.TipCheckBox->setChecked(ini.readBool("TipoftheDay", "Enabled", true));
                if (ui.TipCheckBox->isChecked())
                    tip.exec();
            } else {
                platform().warning(&form1,
                                   QStringLiteral("The Tip-of-the-Day file could not be "
                                                  "found! Please re-install this product."));
            }
        } else {
            reminder.stopUpdateReminder = false;
            reminder.exec();
            if (reminder.stopUpdateReminder) {
                ini.writeInteger("Settings", "InstDt", YearMonthToday());
                reminder.stopUpdateReminder = false;
            }
            ui.TipCheckBox->setChecked(ini.readBool("TipoftheDay", "Enabled", true));
        }
    }
    form1.UpdateInfoPanel();
    ui.BarTextInput->selectAll();
    ui.BarTextInput->setFocus(Qt::OtherFocusReason);
}

void Program::FormClose() {
    if (state.productFolderFound)
        SaveSettings(form1, currentChoices());
}

} // namespace tavimo
