#include "ui/ReadableText.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace lq {
namespace {

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

// Keeps a widget's colours: the theme's palette with the program's own colours over it, made
// again whenever the application's palette changes (a theme switch), so that the roles the program
// does not fix follow the theme and the ones it fixes stay readable on it.
class PaletteKeeper final : public QObject {
public:
    explicit PaletteKeeper(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("PaletteKeeper"));
        widget->installEventFilter(this);
    }
    static PaletteKeeper& Of(QWidget* widget) {
        if (auto* k = widget->findChild<PaletteKeeper*>(QStringLiteral("PaletteKeeper"), Qt::FindDirectChildrenOnly))
            return *k;
        return *new PaletteKeeper(widget);
    }
    // A text colour (invalid: the theme's) readable at `minimum` (0: by the font).
    void SetText(const QColor& wanted, double minimum) {
        wanted_ = wanted;
        minimum_ = minimum;
        Apply();
    }
    // A background of the program's own, with black text.
    void SetField(const QColor& background) {
        field_ = background;
        Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's palette reaches a child widget as a palette change from its parent.
        if (watched == widget_ && !applying_ &&
            (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            Apply();
        return false;
    }

private:
    void Apply() {
        applying_ = true;
        QPalette p = QApplication::palette(widget_);
        const QPalette::ColorRole text = widget_->foregroundRole(), back = widget_->backgroundRole();
        QColor colour = p.color(text);
        QColor behind = p.color(QPalette::Window);
        if (field_.isValid()) {
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                p.setColor(g, back, field_);
            p.setColor(QPalette::Disabled, text, QColor(96, 96, 96));
            colour = Qt::black;
            behind = field_;
        }
        if (wanted_.isValid()) {
            const QFontInfo font(widget_->font());
            // A little above the need: the rendered text's pixels are rounded to whole colour steps.
            const double need = (minimum_ > 0.0 ? minimum_ : NeededContrast(font.pixelSize(), font.bold())) + 0.05;
            colour = ReadableOn(wanted_, behind, need);
        }
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, text, colour);
        // Only the roles set here are the widget's own; the others keep following the theme.
        QPalette own = p;
        own.setResolveMask(0);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            own.setColor(g, text, p.color(g, text));
            if (field_.isValid()) own.setColor(g, back, p.color(g, back));
        }
        widget_->setPalette(own);
        applying_ = false;
    }

    QWidget* widget_;
    QColor wanted_;
    double minimum_ = 0.0;
    QColor field_;
    bool applying_ = false;
};

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double NeededContrast(int fontPixels, bool bold) {
    // 18 points and 14 points bold, at 96 pixels per inch.
    return fontPixels >= 24 || (bold && fontPixels * 3 >= 56) ? 3.0 : 4.5;
}

QColor ReadableOn(const QColor& wanted, const QColor& background, double minimum) {
    if (ContrastRatio(wanted, background) >= minimum) return wanted;
    const bool lighter = Luminance(background) < 0.18;  // below the middle grey: go towards white
    const QColor hsl = wanted.toHsl();
    const double h = hsl.hslHueF(), s = hsl.hslSaturationF(), l = hsl.lightnessF();
    // Lightness moves monotonically to white or black: the smallest move that reaches the minimum.
    double lo = l, hi = lighter ? 1.0 : 0.0;
    QColor best = lighter ? QColor(Qt::white) : QColor(Qt::black);
    if (ContrastRatio(best, background) < minimum)
        return ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background) ? QColor(Qt::white)
                                                                                         : QColor(Qt::black);
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        const QColor c = QColor::fromHslF(static_cast<float>(h), static_cast<float>(s), static_cast<float>(mid)).toRgb();
        if (ContrastRatio(c, background) >= minimum) {
            best = c;
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return best;
}

void ShowTextIn(QWidget* widget, const QColor& wanted, double minimum) {
    if (!widget) return;
    if (!widget->styleSheet().isEmpty()) widget->setStyleSheet(QString());
    PaletteKeeper::Of(widget).SetText(wanted, minimum);
}

void ShowFieldIn(QWidget* widget, const QColor& background) {
    if (!widget) return;
    if (!widget->styleSheet().isEmpty()) widget->setStyleSheet(QString());
    PaletteKeeper::Of(widget).SetField(background);
}

}  // namespace lq
