#include "application.h"

#include "platform.h"

#include <QProxyStyle>
#include <QStyleFactory>

namespace tavimo {

namespace {

// Fusion with the compact check marks of the classic desktop, so that the
// captions fit the windows' fixed places.
class CompactStyle : public QProxyStyle {
public:
    CompactStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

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
}

bool TavimoApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tavimo
