#include "tform1.h"

#include "guarded.h"
#include "placement.h"
#include "platform.h"
#include "preview.h"
#include "runguarded.h"
#include "ui_TForm1.h"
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

const QString TForm1::kProductPage = QStringLiteral("https://tavimo.quenlar.example/tavimo.htm");

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(477, 398);
    // A window of one size has nothing to maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    applyFonts();
    // Typed texts stand as typed: no completion from the lists, and Enter
    // adds nothing to them.
    for (QComboBox* box : {ui->PointSize, ui->ComboBox1}) {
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

TForm1::~TForm1() = default;

void TForm1::applyFonts() {
    setFont(uiFont(10));
    const QFont bold11 = uiFont(11, true);
    for (QWidget* w : {static_cast<QWidget*>(ui->Subset), static_cast<QWidget*>(ui->FontSize),
                       static_cast<QWidget*>(ui->GroupBox2), static_cast<QWidget*>(ui->GroupBox1)})
        w->setFont(bold11);
    for (QWidget* w : ui->Panel1->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(w) && w->parentWidget() != ui->Panel1)
            w->setFont(uiFont(11));
    }
    ui->PointSize->setFont(uiFont(11));
    ui->DispSums->setFont(uiFont(9));
    for (QWidget* w :
         {static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->StaticText4),
          static_cast<QWidget*>(ui->StaticText6), static_cast<QWidget*>(ui->StaticText7),
          static_cast<QWidget*>(ui->InsertFNC1)})
        w->setFont(uiFont(10, true));
    ui->BarTextInput->setFont(uiFont(15));
    ui->BarTextOut->setFont(uiFont(15));
    QFont link = uiFont(10);
    link.setUnderline(true);
    ui->StaticText2->setFont(link);
    ui->StaticText2->setStyleSheet(QStringLiteral("color: #0000c0"));
    setPreviewText(ui->BarCodeOut, QString(), uiFont(10));
    // Like the classic rich edit box, the preview shows its selection only
    // while it has the focus.
    QPalette palette = ui->BarCodeOut->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    ui->BarCodeOut->setPalette(palette);
}

void TForm1::connectControls() {
    connect(modeButtons, &QButtonGroup::idToggled, this, guarded([this](int, bool on) {
                if (on)
                    SubSetAClick();
            }));
    for (QRadioButton* b : {ui->FontA, ui->FontB, ui->FontC, ui->FontD, ui->FontE, ui->FontF})
        connect(b, &QRadioButton::toggled, this, guarded([this](bool on) {
                    if (on)
                        FontAClick();
                }));
    connect(ui->UCCEAN, &QCheckBox::toggled, this, guarded(this, &TForm1::UCCEANClick));
    connect(ui->HumanReadable, &QCheckBox::toggled, this,
            guarded(this, &TForm1::HumanReadableClick));
    connect(ui->DispSums, &QCheckBox::toggled, this, guarded([this](bool on) {
                // A bar code made with the report shown must not stay in the
                // preview once the report is switched off: the report would
                // be drawn as bars.
                if (!on)
                    DiscardBarCode();
                FontAClick();
            }));
    connect(ui->Quotes, &QCheckBox::toggled, this, guarded(this, &TForm1::FontAClick));
    connect(ui->TipCheckBox, &QCheckBox::toggled, this, guarded(this, &TForm1::TipCheckBoxClick));
    connect(ui->PointSize, &QComboBox::editTextChanged, this,
            guarded(this, &TForm1::PointSizeChange));
    ui->PointSize->installEventFilter(this);
    ui->BarTextInput->installEventFilter(this);
    ui->StaticText2->installEventFilter(this);

    connect(ui->MakeBarCodeClick, &QPushButton::clicked, this,
            guarded(this, &TForm1::MakeBarCodeClickClick));
    connect(ui->BitBtn1, &QPushButton::clicked, this, guarded(this, &TForm1::BitBtn1Click));
    connect(ui->CopyClipBoardClick, &QPushButton::clicked, this,
            guarded(this, &TForm1::CopyClipBoardClickClick));
    connect(ui->PrintBarCodeClick, &QPushButton::clicked, this,
            guarded(this, &TForm1::PrintBarCodeClickClick));
    connect(ui->PrintLabels, &QPushButton::clicked, this, guarded(this, &TForm1::PrintLabelsClick));
    connect(ui->BuildGraphic, &QPushButton::clicked, this,
            guarded(this, &TForm1::BuildGraphicClick));
    connect(ui->LabelsFromData, &QPushButton::clicked, this,
            guarded(this, &TForm1::LabelsFromDataClick));
    connect(ui->SpeedButton1, &QToolButton::clicked, this,
            guarded(this, &TForm1::SpeedButton1Click));
    connect(ui->SpeedButton2, &QToolButton::clicked, this,
            guarded(this, &TForm1::SpeedButton2Click));
    connect(ui->SpeedButton8, &QToolButton::clicked, this,
            guarded(this, &TForm1::SpeedButton8Click));
    connect(ui->SpeedButton9, &QToolButton::clicked, this,
            guarded(this, &TForm1::SpeedButton9Click));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->PointSize && event->type() == QEvent::FocusOut) {
        // Leaving the Width box for another control of this window applies
        // the width; the window losing the focus or the list opening does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded(this, &TForm1::FontAClick)();
    } else if (watched == ui->BarTextInput && event->type() == QEvent::KeyPress) {
        // F1 opens the help whatever the shift state; the key goes on as usual.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
            guarded(this, &TForm1::SpeedButton9Click)();
    } else if (watched == ui->StaticText2 && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        guarded(this, &TForm1::StaticText2Click)();
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        runStartUp();
    } else if (event->type() == QEvent::Show && !startUpDone) {
        // Without a window manager the window may never be activated; the
        // start-up work then runs as soon as the window is up.
        QTimer::singleShot(0, this, &TForm1::runStartUp);
    }
    return result;
}

void TForm1::runStartUp() {
    // The start-up work runs once per run, however often the window is
    // activated again.
    if (startUpDone)
        return;
    startUpDone = true;
    if (startUp)
        guarded(startUp)();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closing)
        guarded(closing)();
    QWidget::closeEvent(event);
}

std::optional<Mode> TForm1::checkedMode() const {
    const int id = modeButtons->checkedId();
    return id < 0 ? std::nullopt : std::optional<Mode>(Mode(id));
}

bool TForm1::shippingChosen() const {
    return mode() == Mode::SCC14 || mode() == Mode::SSCC18;
}

Mode TForm1::mode() const {
    // AutoSense when no mode button is checked.
    return checkedMode().value_or(Mode::AutoSense);
}

Options TForm1::options() const {
    Options o;
    o.mode = mode();
    o.uccEan = ui->UCCEAN->isChecked();
    o.noQuotes = ui->Quotes->isChecked();
    o.showChecksum = ui->DispSums->isChecked();
    return o;
}

int TForm1::widthValue() const {
    return parseWidth(ui->PointSize->currentText());
}

std::array<QRadioButton*, 6> TForm1::heightButtons() const {
    return {ui->FontA, ui->FontB, ui->FontC, ui->FontD, ui->FontE, ui->FontF};
}

char TForm1::checkedHeight() const {
    const auto heights = heightButtons();
    for (int i = 0; i < 6; ++i) {
        if (heights[i]->isChecked())
            return char('a' + i);
    }
    return '\0';
}

QRadioButton* TForm1::modeButton(Mode mode) const {
    // AutoSense's for a mode the window does not offer.
    QAbstractButton* b = modeButtons->button(int(mode));
    return static_cast<QRadioButton*>(b ? b : ui->AutoSense);
}

QString TForm1::BarCodeFontName() const {
    // Subset C's faces when no mode button is checked.
    const Mode faceMode = checkedMode().value_or(Mode::SubsetC);
    // The first checked height button gives the letter; none gives no face.
    return QString::fromStdString(
        tavimo::BarCodeFontName(faceMode, ui->HumanReadable->isChecked(), checkedHeight()));
}

BarCodeSnapshot TForm1::snapshot() const {
    BarCodeSnapshot s;
    s.options = options();
    s.humanReadable = ui->HumanReadable->isChecked();
    s.heightLetter = checkedHeight();
    s.widthText = ui->PointSize->currentText();
    s.data = ui->BarTextInput->text();
    s.fontString = ui->BarTextOut->text();
    s.faceName = BarCodeFontName();
    s.previewRuns = previewRuns(ui->BarCodeOut->document());
    s.lastBarCode = lastBarCode;
    return s;
}

BarCodeSnapshot TForm1::copySnapshot() {
    ui->BarCodeOut->selectAll();
    return snapshot();
}

SnapshotSource TForm1::labelsSource() {
    return {[this] { return copySnapshot(); }, [this] { focusData(); }};
}

SnapshotSource TForm1::exportSource() {
    return {[this] { return snapshot(); }, [this] { focusData(); }};
}

WindowSettings TForm1::settings() const {
    WindowSettings s;
    s.mode = mode();
    s.humanReadable = ui->HumanReadable->isChecked();
    s.uccEan = ui->UCCEAN->isChecked();
    // The last height when none is checked, as the last mode.
    const char height = checkedHeight();
    s.heightLetter = height ? height : 'f';
    s.width = ui->PointSize->currentText();
    s.showChecksum = ui->DispSums->isChecked();
    s.noQuotes = ui->Quotes->isChecked();
    s.data = ui->BarTextInput->text();
    s.frame = pos();
    return s;
}

void TForm1::applySettings(const WindowSettings& s) {
    // In this order, as each control's reaction runs: AutoSense switches the
    // human-readable line off.
    ui->HumanReadable->setChecked(s.humanReadable);
    QRadioButton* subset = modeButton(s.mode);
    subset->setChecked(true);
    if (subset == ui->AutoSense)
        ui->HumanReadable->setChecked(false);
    ui->UCCEAN->setChecked(s.uccEan);
    const bool known = s.heightLetter >= 'a' && s.heightLetter <= 'f';
    heightButtons()[known ? s.heightLetter - 'a' : 5]->setChecked(true);
    ui->PointSize->setEditText(s.width);
    ui->DispSums->setChecked(s.showChecksum);
    ui->Quotes->setChecked(s.noQuotes);
    ui->BarTextInput->setText(s.data);
    // A place off the screens (another monitor, a smaller screen) comes back
    // onto the nearest one.
    moveFrameOnScreen(this, s.frame);
}

bool TForm1::tipCheckBox() const {
    return ui->TipCheckBox->isChecked();
}

void TForm1::setTipCheckBox(bool on) {
    ui->TipCheckBox->setChecked(on);
}

void TForm1::selectData() {
    ui->BarTextInput->selectAll();
    ui->BarTextInput->setFocus(Qt::OtherFocusReason);
}

void TForm1::UpdateInfoPanel() {
    const QString first =
        ui->UCCEAN->isChecked() ? QStringLiteral("EAN 128 Subset ") : QStringLiteral("128 Subset ");
    ui->BitBtn1->show();
    ui->ComboBox1->show();
    ui->UCCEAN->show();
    ui->HumanReadable->show();
    ui->InsertFNC1->hide();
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
        ui->UCCEAN->hide();
        line = mode() == Mode::SCC14
                   ? QStringLiteral("Shipping Code Container 14 digit bar code")
                   : QStringLiteral("Serial Shipping Code Container 18 digit bar code");
        ui->BitBtn1->hide();
        ui->ComboBox1->hide();
        break;
    default:                                  // AutoSense
        ui->HumanReadable->setChecked(false); // runs its reaction when it was checked
        ui->UCCEAN->show();
        line = QStringLiteral("Automatically switch between subsets based on data");
        ui->HumanReadable->hide();
        ui->BitBtn1->show();
        ui->InsertFNC1->show();
        ui->ComboBox1->hide();
        break;
    }
    ui->Label1->setText(line);
    ui->Label2->setText(ui->HumanReadable->isChecked() && !ui->AutoSense->isChecked()
                            ? QStringLiteral("With text below the bar code")
                            : QStringLiteral("Bar code only"));
}

void TForm1::DiscardBarCode() {
    barCodeMade = false;
    ui->BarTextOut->clear();
    ui->BarCodeOut->clear();
}

namespace {

// The text with every control character (C0, DEL and C1) written visibly as
// "U+0009", as tavimo-encode writes them: a Tab pasted into the data is
// named in the message instead of showing as a blank, or as nothing.
QString visibleText(const QString& text) {
    return QString::fromStdString(VisibleText(text.toStdString()));
}

} // namespace

void TForm1::ShowBarCodeError(const QString& message) {
    setPreviewText(ui->BarCodeOut, visibleText(message), pointFont(QStringLiteral("Arial"), 12));
    ui->BarTextOut->clear();
    platform().beep();
    focusData();
}

void TForm1::RefreshPreview() {
    // The width is read before the preview is touched: a Width that is no
    // number stops here and leaves the bar code shown as it was made.
    const int points = widthValue();
    ui->BarCodeOut->clear();
    setPreviewText(ui->BarCodeOut, ui->BarTextOut->text(), pointFont(BarCodeFontName(), points));
    scrollPreviewHome(ui->BarCodeOut);
}

void TForm1::RestylePreviewBarCode() {
    const QString all = ui->BarCodeOut->toPlainText();
    const QString code = ui->BarTextOut->text();
    qsizetype start = all.indexOf(code, 0, Qt::CaseSensitive);
    qsizetype length = code.size();
    if (start < 0 || code.isEmpty()) {
        start = 0;
        length = all.size();
    }
    const int points = widthValue();
    setCharacterFont(ui->BarCodeOut, int(start), int(length), pointFont(BarCodeFontName(), points));
    scrollPreviewHome(ui->BarCodeOut);
}

void TForm1::focusData() {
    ui->BarTextInput->setFocus(Qt::OtherFocusReason);
}

void TForm1::MakeBarCodeClickClick() {
    focusData();
    const QString data = ui->BarTextInput->text();
    const std::u32string codePoints = data.toStdU32String();
    const Encoding e = Encode(codePoints, options());
    if (!e.ok) {
        ShowBarCodeError(qs(e.error));
        barCodeMade = false;
        return;
    }
    // The width is checked before anything is written, so a bad width leaves
    // the last bar code as it was.
    const int points = widthValue();
    e.updateLastBarCode(lastBarCode, mode());
    ui->BarTextOut->setText(qs(e.barTextOut()));
    setPreviewFromMake(e, points);
    barCodeMade = true;
}

void TForm1::setPreviewFromMake(const Encoding& e, int points) {
    const QFont barFont = pointFont(BarCodeFontName(), points);
    const QString preview = qs(e.previewText());
    if (e.shippingCode && ui->HumanReadable->isChecked()) {
        setPreviewText(ui->BarCodeOut, preview + QLatin1Char('\n') + qs(e.humanReadableText),
                       barFont);
        setCharacterFont(ui->BarCodeOut, 0, int(e.fontString.size()), barFont);
        setCharacterFont(ui->BarCodeOut, int(preview.size()) + 1, int(e.humanReadableText.size()),
                         pointFont(QStringLiteral("Arial"), points * 7 / 24));
    } else {
        setPreviewText(ui->BarCodeOut, preview, barFont);
    }
    scrollPreviewHome(ui->BarCodeOut);
}

void TForm1::BitBtn1Click() {
    setPreviewText(ui->BarCodeOut, QString(), pointFont(QStringLiteral("Arial"), 12));
    DiscardBarCode();
    focusData();
    const SpecialCharacter s =
        InsertSpecialCharacter(mode(), ui->ComboBox1->currentText().toStdU32String());
    switch (s.outcome) {
    case SpecialCharacter::Outcome::Error:
        ShowBarCodeError(qs(s.message));
        break;
    case SpecialCharacter::Outcome::Append: {
        QLineEdit* input = ui->BarTextInput;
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

void TForm1::SubSetAClick() {
    UpdateInfoPanel();
    DiscardBarCode();
    focusData();
}

void TForm1::UCCEANClick() {
    UpdateInfoPanel();
    DiscardBarCode();
    focusData();
}

void TForm1::HumanReadableClick() {
    if (shippingChosen())
        DiscardBarCode();
    UpdateInfoPanel();
    if (barCodeMade)
        RestylePreviewBarCode();
    focusData();
}

void TForm1::FontAClick() {
    if (shippingChosen() || ui->DispSums->isChecked())
        DiscardBarCode();
    if (barCodeMade)
        RefreshPreview();
    focusData();
}

void TForm1::PointSizeChange() {
    const QString text = ui->PointSize->currentText();
    if (text.size() < 2 || parseWidth(text) < 18) {
        ui->PointSize->setFocus(Qt::OtherFocusReason);
        return;
    }
    FontAClick();
}

} // namespace tavimo
