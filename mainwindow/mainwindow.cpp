#include "mainwindow.h"

#include "guarded.h"
#include "placement.h"
#include "platform.h"
#include "preview.h"
#include "runguarded.h"
#include "ui_MainWindow.h"
#include "uifont.h"
#include "usererror.h"

#include <tavimo/modes.h>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <iterator>

// The button pictures live in this library's resources.
static void initResources() {
    Q_INIT_RESOURCE(mainwindow);
}

namespace tavimo {

const QString MainWindow::kProductPage = QStringLiteral("https://tavimo.quenlar.example/tavimo.htm");

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::MainWindow>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(477, 398);
    // A window of one size has nothing to maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    applyFonts();
    // Typed texts stand as typed: no completion from the lists, and Enter
    // adds nothing to them.
    for (QComboBox* box : {ui->widthBox, ui->specialCharacterBox}) {
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    // The mode buttons as one group, each with its mode as its id: the
    // window's buttons stand in the order of the mode table's rows that the
    // window offers.
    modeButtons = new QButtonGroup(this);
    modeButtons->setObjectName(QStringLiteral("modeButtons"));
    QRadioButton* const buttons[] = {ui->SubsetA, ui->SubsetB, ui->SubsetC,
                                     ui->SCC14,   ui->SSCC18,  ui->AutoSense};
    std::size_t next = 0;
    for (const ModeInfo& row : Modes()) {
        if (row.inWindow && next < std::size(buttons))
            modeButtons->addButton(buttons[next++], int(row.mode));
    }
    Q_ASSERT(next == std::size(buttons));
    connectControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::applyFonts() {
    setFont(uiFont(10));
    const QFont bold11 = uiFont(11, true);
    for (QWidget* w : {static_cast<QWidget*>(ui->modeGroup), static_cast<QWidget*>(ui->heightGroup),
                       static_cast<QWidget*>(ui->widthGroup), static_cast<QWidget*>(ui->barCodeOptionsGroup)})
        w->setFont(bold11);
    for (QWidget* w : ui->optionsPanel->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(w) && w->parentWidget() != ui->optionsPanel)
            w->setFont(uiFont(11));
    }
    ui->widthBox->setFont(uiFont(11));
    ui->showChecksumBox->setFont(uiFont(9));
    for (QWidget* w :
         {static_cast<QWidget*>(ui->optionsCaption), static_cast<QWidget*>(ui->dataCaption),
          static_cast<QWidget*>(ui->fontStringCaption), static_cast<QWidget*>(ui->previewCaption),
          static_cast<QWidget*>(ui->fnc1Caption)})
        w->setFont(uiFont(10, true));
    ui->dataEdit->setFont(uiFont(15));
    ui->fontStringEdit->setFont(uiFont(15));
    QFont link = uiFont(10);
    link.setUnderline(true);
    ui->webAddress->setFont(link);
    ui->webAddress->setStyleSheet(QStringLiteral("color: #0000c0"));
    setPreviewText(ui->preview, QString(), uiFont(10));
    // Like the classic rich edit box, the preview shows its selection only
    // while it has the focus.
    QPalette palette = ui->preview->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    ui->preview->setPalette(palette);
}

void MainWindow::connectControls() {
    connect(modeButtons, &QButtonGroup::idToggled, this, guarded([this](int, bool on) {
                if (on)
                    modeChanged();
            }));
    for (QRadioButton* b : {ui->heightA, ui->heightB, ui->heightC, ui->heightD, ui->heightE, ui->heightF})
        connect(b, &QRadioButton::toggled, this, guarded([this](bool on) {
                    if (on)
                        lookChanged();
                }));
    connect(ui->uccEanBox, &QCheckBox::toggled, this, guarded(this, &MainWindow::uccEanChanged));
    connect(ui->humanReadableBox, &QCheckBox::toggled, this,
            guarded(this, &MainWindow::humanReadableChanged));
    connect(ui->showChecksumBox, &QCheckBox::toggled, this, guarded([this](bool on) {
                // A bar code made with the report shown must not stay in the
                // preview once the report is switched off: the report would
                // be drawn as bars.
                if (!on)
                    discardBarCode();
                lookChanged();
            }));
    connect(ui->noQuotesBox, &QCheckBox::toggled, this, guarded(this, &MainWindow::lookChanged));
    connect(ui->tipsAtStartBox, &QCheckBox::toggled, this, guarded(this, &MainWindow::tipsAtStartToggled));
    connect(ui->widthBox, &QComboBox::editTextChanged, this,
            guarded(this, &MainWindow::widthTextChanged));
    ui->widthBox->installEventFilter(this);
    ui->dataEdit->installEventFilter(this);
    ui->webAddress->installEventFilter(this);

    connect(ui->makeButton, &QPushButton::clicked, this,
            guarded(this, &MainWindow::make));
    connect(ui->insertButton, &QPushButton::clicked, this, guarded(this, &MainWindow::insertSpecialCharacter));
    connect(ui->copyButton, &QPushButton::clicked, this,
            guarded(this, &MainWindow::copyToClipboard));
    connect(ui->sampleButton, &QPushButton::clicked, this,
            guarded(this, &MainWindow::printSample));
    connect(ui->labelsButton, &QPushButton::clicked, this, guarded(this, &MainWindow::openLabelDialog));
    connect(ui->exportButton, &QPushButton::clicked, this,
            guarded(this, &MainWindow::openExportDialog));
    connect(ui->labelsFromDataButton, &QPushButton::clicked, this,
            guarded(this, &MainWindow::openLabelsFromData));
    connect(ui->tipsButton, &QToolButton::clicked, this,
            guarded(this, &MainWindow::showTip));
    connect(ui->controlsButton, &QToolButton::clicked, this,
            guarded(this, &MainWindow::openControlsList));
    connect(ui->aboutButton, &QToolButton::clicked, this,
            guarded(this, &MainWindow::showAbout));
    connect(ui->helpButton, &QToolButton::clicked, this,
            guarded(this, &MainWindow::openHelp));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->widthBox && event->type() == QEvent::FocusOut) {
        // Leaving the Width box for another control of this window applies
        // the width; the window losing the focus or the list opening does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded(this, &MainWindow::lookChanged)();
    } else if (watched == ui->dataEdit && event->type() == QEvent::KeyPress) {
        // F1 opens the help whatever the shift state; the key goes on as usual.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
            guarded(this, &MainWindow::openHelp)();
    } else if (watched == ui->webAddress && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        guarded(this, &MainWindow::openProductPage)();
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        runStartUp();
    } else if (event->type() == QEvent::Show && !startUpDone) {
        // Without a window manager the window may never be activated; the
        // start-up work then runs as soon as the window is up.
        QTimer::singleShot(0, this, &MainWindow::runStartUp);
    }
    return result;
}

void MainWindow::runStartUp() {
    // The start-up work runs once per run, however often the window is
    // activated again.
    if (startUpDone)
        return;
    startUpDone = true;
    if (startUp)
        guarded(startUp)();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closing)
        guarded(closing)();
    QWidget::closeEvent(event);
}

std::optional<Mode> MainWindow::checkedMode() const {
    const int id = modeButtons->checkedId();
    return id < 0 ? std::nullopt : std::optional<Mode>(Mode(id));
}

bool MainWindow::shippingChosen() const {
    // The modes with a human-readable line of their own: SCC-14 and SSCC-18
    // among the window's.
    return InfoOf(mode()).humanReadableLine;
}

Mode MainWindow::mode() const {
    // AutoSense when no mode button is checked.
    return checkedMode().value_or(Mode::AutoSense);
}

Options MainWindow::options() const {
    Options o;
    o.mode = mode();
    o.uccEan = ui->uccEanBox->isChecked();
    o.noQuotes = ui->noQuotesBox->isChecked();
    o.showChecksum = ui->showChecksumBox->isChecked();
    return o;
}

int MainWindow::widthValue() const {
    return width().value();
}

WidthEntry MainWindow::width() const {
    return readWidth(ui->widthBox->currentText());
}

std::array<QRadioButton*, 6> MainWindow::heightButtons() const {
    return {ui->heightA, ui->heightB, ui->heightC, ui->heightD, ui->heightE, ui->heightF};
}

char MainWindow::checkedHeight() const {
    const auto heights = heightButtons();
    for (int i = 0; i < 6; ++i) {
        if (heights[i]->isChecked())
            return char('a' + i);
    }
    return '\0';
}

QRadioButton* MainWindow::modeButton(Mode mode) const {
    // AutoSense's for a mode the window does not offer.
    QAbstractButton* b = modeButtons->button(int(mode));
    return static_cast<QRadioButton*>(b ? b : ui->AutoSense);
}

QString MainWindow::BarCodeFontName() const {
    // Subset C's faces when no mode button is checked.
    const Mode faceMode = checkedMode().value_or(Mode::SubsetC);
    // The first checked height button gives the letter; none gives no face.
    return QString::fromStdString(
        tavimo::BarCodeFontName(faceMode, ui->humanReadableBox->isChecked(), checkedHeight()));
}

BarCodeSnapshot MainWindow::snapshot() const {
    BarCodeSnapshot s;
    s.made = made;
    s.options = options();
    s.humanReadable = ui->humanReadableBox->isChecked();
    s.heightLetter = checkedHeight();
    s.width = width();
    s.data = ui->dataEdit->text();
    s.faceName = BarCodeFontName();
    s.previewRuns = previewRuns(ui->preview->document());
    return s;
}

BarCodeSnapshot MainWindow::copySnapshot() {
    ui->preview->selectAll();
    return snapshot();
}

SnapshotSource MainWindow::labelsSource() {
    return {[this] { return copySnapshot(); }, [this] { focusData(); }};
}

SnapshotSource MainWindow::exportSource() {
    return {[this] { return snapshot(); }, [this] { focusData(); }};
}

WindowSettings MainWindow::settings() const {
    WindowSettings s;
    s.mode = mode();
    s.humanReadable = ui->humanReadableBox->isChecked();
    s.uccEan = ui->uccEanBox->isChecked();
    // The last height when none is checked, as the last mode.
    const char height = checkedHeight();
    s.heightLetter = height ? height : 'f';
    s.width = ui->widthBox->currentText();
    s.showChecksum = ui->showChecksumBox->isChecked();
    s.noQuotes = ui->noQuotesBox->isChecked();
    s.data = ui->dataEdit->text();
    s.frame = pos();
    return s;
}

void MainWindow::applySettings(const WindowSettings& s) {
    // In this order, as each control's reaction runs: AutoSense switches the
    // human-readable line off.
    ui->humanReadableBox->setChecked(s.humanReadable);
    QRadioButton* subset = modeButton(s.mode);
    subset->setChecked(true);
    if (subset == ui->AutoSense)
        ui->humanReadableBox->setChecked(false);
    ui->uccEanBox->setChecked(s.uccEan);
    const bool known = s.heightLetter >= 'a' && s.heightLetter <= 'f';
    heightButtons()[known ? s.heightLetter - 'a' : 5]->setChecked(true);
    ui->widthBox->setEditText(s.width);
    ui->showChecksumBox->setChecked(s.showChecksum);
    ui->noQuotesBox->setChecked(s.noQuotes);
    ui->dataEdit->setText(s.data);
    // A place off the screens (another monitor, a smaller screen) comes back
    // onto the nearest one.
    moveFrameOnScreen(this, s.frame);
}

bool MainWindow::tipsAtStart() const {
    return ui->tipsAtStartBox->isChecked();
}

void MainWindow::setTipsAtStart(bool on) {
    ui->tipsAtStartBox->setChecked(on);
}

void MainWindow::selectData() {
    ui->dataEdit->selectAll();
    ui->dataEdit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::updateInfoPanel() {
    const QString first =
        ui->uccEanBox->isChecked() ? QStringLiteral("EAN 128 Subset ") : QStringLiteral("128 Subset ");
    ui->insertButton->show();
    ui->specialCharacterBox->show();
    ui->uccEanBox->show();
    ui->humanReadableBox->show();
    ui->fnc1Caption->hide();
    QString line;
    switch (mode()) {
    case Mode::SubsetA:
        line = first + QStringLiteral("A:  A-Z, 0-9, + control characters");
        break;
    case Mode::SubsetB:
        line = first + QStringLiteral("B:  standard ASCII (A-Z, a-z, 0-9)");
        break;
    case Mode::SubsetC:
        line = first + QStringLiteral("C:  high density numeric (00-99)");
        break;
    case Mode::SCC14:
    case Mode::SSCC18:
        ui->uccEanBox->hide();
        line = mode() == Mode::SCC14
                   ? QStringLiteral("Shipping Code Container 14 digit bar code")
                   : QStringLiteral("Serial Shipping Code Container 18 digit bar code");
        ui->insertButton->hide();
        ui->specialCharacterBox->hide();
        break;
    default:                                  // AutoSense
        ui->humanReadableBox->setChecked(false); // runs its reaction when it was checked
        ui->uccEanBox->show();
        line = QStringLiteral("Automatically switch between subsets based on data");
        ui->humanReadableBox->hide();
        ui->insertButton->show();
        ui->fnc1Caption->show();
        ui->specialCharacterBox->hide();
        break;
    }
    ui->modeInfo->setText(line);
    ui->textInfo->setText(ui->humanReadableBox->isChecked() && !ui->AutoSense->isChecked()
                            ? QStringLiteral("With text below the bar code")
                            : QStringLiteral("Bar code only"));
}

void MainWindow::discardBarCode() {
    made.reset();
    ui->fontStringEdit->clear();
    ui->preview->clear();
}

namespace {

// The text with every control character (C0, DEL and C1) written visibly as
// "U+0009", as tavimo-encode writes them: a Tab pasted into the data is
// named in the message instead of showing as a blank, or as nothing.
QString visibleText(const QString& text) {
    return QString::fromStdString(VisibleText(text.toStdString()));
}

} // namespace

void MainWindow::showBarCodeError(const QString& message) {
    setPreviewText(ui->preview, visibleText(message), pointFont(QStringLiteral("Arial"), 12));
    ui->fontStringEdit->clear();
    platform().beep();
    focusData();
}

void MainWindow::refreshPreview() {
    if (!made)
        return;
    // The width is read before the preview is touched: a Width that is no
    // number stops here and leaves the bar code shown as it was made.
    const int points = widthValue();
    ui->preview->clear();
    setPreviewText(ui->preview, qs(made->boxText()), pointFont(BarCodeFontName(), points));
    scrollPreviewHome(ui->preview);
}

void MainWindow::restylePreviewBarCode() {
    if (!made)
        return;
    const QString all = ui->preview->toPlainText();
    const QString code = qs(made->boxText());
    qsizetype start = all.indexOf(code, 0, Qt::CaseSensitive);
    qsizetype length = code.size();
    if (start < 0 || code.isEmpty()) {
        start = 0;
        length = all.size();
    }
    const int points = widthValue();
    setCharacterFont(ui->preview, int(start), int(length), pointFont(BarCodeFontName(), points));
    scrollPreviewHome(ui->preview);
}

void MainWindow::focusData() {
    ui->dataEdit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::make() {
    focusData();
    const QString data = ui->dataEdit->text();
    const std::u32string codePoints = data.toStdU32String();
    const Options chosen = options();
    const Encoding e = Encode(codePoints, chosen);
    if (!e.ok) {
        showBarCodeError(qs(e.error));
        made.reset();
        return;
    }
    // The width is checked before anything is written, so a bad width leaves
    // the last bar code as it was.
    const int points = widthValue();
    made = MadeBarCodeOf(e, chosen);
    ui->fontStringEdit->setText(qs(made->boxText()));
    setPreviewFromMake(*made, points);
}

void MainWindow::setPreviewFromMake(const MadeBarCode& barCode, int points) {
    const QFont barFont = pointFont(BarCodeFontName(), points);
    // Never the checksum report.
    const QString preview = qs(barCode.previewText());
    // SCC-14 and SSCC-18 have a line of their own under the bars.
    const QString line = qs(barCode.humanReadableText);
    if (!line.isEmpty() && ui->humanReadableBox->isChecked()) {
        setPreviewText(ui->preview, preview + QLatin1Char('\n') + line, barFont);
        setCharacterFont(ui->preview, 0, int(barCode.fontString.size()), barFont);
        setCharacterFont(ui->preview, int(preview.size()) + 1, int(line.size()),
                         pointFont(QStringLiteral("Arial"), points * 7 / 24));
    } else {
        setPreviewText(ui->preview, preview, barFont);
    }
    scrollPreviewHome(ui->preview);
}

void MainWindow::insertSpecialCharacter() {
    setPreviewText(ui->preview, QString(), pointFont(QStringLiteral("Arial"), 12));
    discardBarCode();
    focusData();
    const SpecialCharacter s =
        InsertSpecialCharacter(mode(), ui->specialCharacterBox->currentText().toStdU32String());
    switch (s.outcome) {
    case SpecialCharacter::Outcome::Error:
        showBarCodeError(qs(s.message));
        break;
    case SpecialCharacter::Outcome::Append: {
        QLineEdit* input = ui->dataEdit;
        const char32_t ch = s.ch;
        input->setText(input->text() + QString::fromUcs4(&ch, 1));
        input->deselect();
        input->setCursorPosition(int(input->text().size()));
        break;
    }
    case SpecialCharacter::Outcome::Nothing:
        break;
    }
}

void MainWindow::modeChanged() {
    updateInfoPanel();
    discardBarCode();
    focusData();
}

void MainWindow::uccEanChanged() {
    updateInfoPanel();
    discardBarCode();
    focusData();
}

void MainWindow::humanReadableChanged() {
    if (shippingChosen())
        discardBarCode();
    updateInfoPanel();
    if (made)
        restylePreviewBarCode();
    focusData();
}

void MainWindow::lookChanged() {
    if (shippingChosen() || ui->showChecksumBox->isChecked())
        discardBarCode();
    if (made)
        refreshPreview();
    focusData();
}

void MainWindow::widthTextChanged() {
    const QString text = ui->widthBox->currentText();
    if (text.size() < 2 || parseWidth(text) < 18) {
        ui->widthBox->setFocus(Qt::OtherFocusReason);
        return;
    }
    lookChanged();
}

} // namespace tavimo
