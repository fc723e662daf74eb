#include "application.h"

#include "runguarded.h"

#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleFactory>
#include <QStyleOption>

namespace tavimo {

namespace {

// Fusion with the compact check marks and the group box frames of the classic
// desktop, so that the captions fit the windows' fixed places.
class CompactStyle : public QProxyStyle {
    static constexpr int kTitleIndent = 6;

public:
    CompactStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Group boxes as classic dialogs draw them: the frame's top line runs
    // through the middle of the title, which stands on a gap in it 8 pixels in
    // from the left, so the frame stays clear of the controls placed just
    // below the title. Only the drawing changes: the controls keep their places.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const int titleHeight = box->fontMetrics.height();
        const QRect frame = box->rect.adjusted(0, box->text.isEmpty() ? 0 : titleHeight / 2, 0, 0);
        switch (sub) {
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxContents:
            return frame.adjusted(2, titleHeight - titleHeight / 2, -2, -2);
        case SC_GroupBoxLabel: {
            const int width = box->fontMetrics.horizontalAdvance(box->text) + 4;
            return QRect(box->rect.left() + kTitleIndent, box->rect.top(), width, titleHeight);
        }
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        if (box->subControls & SC_GroupBoxFrame) {
            // An etched line, dark with a light one inside it; Fusion's own
            // group box frame would put its top below the title again.
            const QRect frame =
                subControlRect(control, option, SC_GroupBoxFrame, widget).adjusted(0, 0, -1, -1);
            QRegion around(box->rect);
            if (!box->text.isEmpty())
                around -= QRegion(label);
            painter->setClipRegion(around);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(box->palette.color(QPalette::Mid));
            painter->drawRect(frame.adjusted(0, 0, -1, -1));
            painter->setPen(box->palette.color(QPalette::Light));
            painter->drawRect(frame.adjusted(1, 1, 0, 0));
            painter->setClipping(false);
        }
        if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
            proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic,
                                  box->palette, box->state & State_Enabled, box->text,
                                  QPalette::WindowText);
        }
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_RadioButtonLabelSpacing:
        case PM_CheckBoxLabelSpacing:
            return 4;
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 13;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

} // namespace

TavimoApplication::TavimoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(new CompactStyle);
    // No display name: the platform would append it to every window's caption.
    setApplicationName(QStringLiteral("tavimo"));
    // Qt's file dialog reads the folder that any Qt program last visited (one
    // in /proc hangs it) and writes its history to ~/.config/QtProject.conf at
    // exit, even in a run that must write no settings. The program's settings
    // are its own INI file; Qt's are kept in a folder of this run's.
    if (qtSettings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettings.path());
    }
}

bool TavimoApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tavimo
