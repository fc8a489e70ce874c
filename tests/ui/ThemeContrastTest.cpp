// Every text of every window readable under the default palette and under a dark one (as a dark
// desktop theme gives): for each text widget its picture is taken with its text and without, the
// pixels that differ are the text's, and the contrast between each of them and the background
// behind it must reach WCAG's AA level (4.5:1, 3:1 for large text). Selections too.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "tests/ui/RunWindows.h"
#include "ui/ReadableText.h"
#include "ui/TChooseModuleFrm.h"
#include "ui/TProgressFrm.h"
#include "ui/TWlcmScrnFrm.h"
#include "ui/LearnPage.h"
#include "ui_TabSheet1.h"

using namespace lq;

namespace {

// The colours of GNOME's dark Adwaita theme, as Qt's gtk3 platform theme hands them on.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), text(0xee, 0xee, 0xee), base(0x2d, 0x2d, 0x2d);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
        p.setColor(g, QPalette::ToolTipBase, QColor(0x1b, 0x1b, 0x1b));
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
        p.setColor(g, QPalette::Midlight, QColor(0x42, 0x42, 0x42));
        p.setColor(g, QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(g, QPalette::Dark, QColor(0x1f, 0x1f, 0x1f));
        p.setColor(g, QPalette::Shadow, Qt::black);
        p.setColor(g, QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
        p.setColor(g, QPalette::PlaceholderText, QColor(0x91, 0x91, 0x91));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    return p;
}

QPalette& StartPalette() {
    static QPalette p = QApplication::palette();
    return p;
}

// How to take a widget's text away and give it back (the pictures differ in the text alone).
struct TextSwap {
    std::function<void()> take;
    std::function<void()> give;
};

// A sample for fields that are empty now: the texts the program puts there look like it.
const QString kSample = QStringLiteral("Wg 98 Ая");

std::optional<TextSwap> SwapFor(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (!l->pixmap().isNull()) return std::nullopt;
        const QString text = l->text().isEmpty() ? kSample : l->text();
        return TextSwap{[l] { l->setText(QString()); }, [l, text] { l->setText(text); }};
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QString text = e->text().isEmpty() ? kSample : e->text();
        return TextSwap{[e] { e->setText(QString()); }, [e, text] { e->setText(text); }};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return std::nullopt;
        const QString text = b->text();
        return TextSwap{[b] { b->setText(QString()); }, [b, text] { b->setText(text); }};
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty()) return std::nullopt;
        const QString text = g->title();
        return TextSwap{[g] { g->setTitle(QString()); }, [g, text] { g->setTitle(text); }};
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        const QString text = m->toPlainText().isEmpty() ? kSample : m->toPlainText();
        return TextSwap{[m] { m->setPlainText(QString()); }, [m, text] { m->setPlainText(text); }};
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        const int i = c->currentIndex();
        if (i < 0 || c->isEditable()) return std::nullopt;
        const QString text = c->itemText(i);
        return TextSwap{[c, i] { c->setItemText(i, QString()); }, [c, i, text] { c->setItemText(i, text); }};
    }
    if (auto* t = qobject_cast<QTabBar*>(w)) {
        QStringList texts;
        for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
        return TextSwap{[t] {
                            for (int i = 0; i < t->count(); ++i) t->setTabText(i, QString());
                        },
                        [t, texts] {
                            for (int i = 0; i < t->count(); ++i) t->setTabText(i, texts[i]);
                        }};
    }
    return std::nullopt;
}

struct Reading {
    double ratio = 0.0;  // the best contrast of a text pixel against the pixel behind it
    QColor text, back;
    int pixels = 0;      // text pixels
};

// The text's contrast in the widget's picture; nothing when the text leaves no pixel.
Reading MeasureText(QWidget* w, const TextSwap& swap) {
    const QSignalBlocker block(w);
    swap.give();
    const QImage with = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    swap.take();
    const QImage without = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    swap.give();
    Reading r;
    if (with.size() != without.size()) return r;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a == b) continue;
            ++r.pixels;
            const double c = ContrastRatio(QColor(a), QColor(b));
            if (c > r.ratio) {
                r.ratio = c;
                r.text = QColor(a);
                r.back = QColor(b);
            }
        }
    return r;
}

QString NameOf(const QWidget* w) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name + QStringLiteral(" in ") + w->window()->objectName();
}

// Every enabled text widget of `window` (its hidden ones too: a page not shown, a typing edit
// waiting for its word) and the selection colours of its fields.
void CheckWindow(QWidget* window, QStringList& failures, int& measured) {
    window->ensurePolished();
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isEnabled() || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        const std::optional<TextSwap> swap = SwapFor(w);
        if (!swap) continue;
        const Reading r = MeasureText(w, *swap);
        if (r.pixels == 0) continue;  // clipped away (a label of no room)
        ++measured;
        const QFontInfo font(w->font());
        const double need = NeededContrast(font.pixelSize(), font.bold());
        if (r.ratio + 1e-9 < need)
            failures << QStringLiteral("%1: %2 on %3 is %4:1, needs %5:1")
                            .arg(NameOf(w), r.text.name(), r.back.name())
                            .arg(r.ratio, 0, 'f', 2)
                            .arg(need, 0, 'f', 1);
        // A selection in colours of the program's own (the theme's pair is the theme's affair).
        const QPalette& p = w->palette();
        const QPalette theme = QApplication::palette(w);
        if (p.color(QPalette::Highlight) != theme.color(QPalette::Highlight) ||
            p.color(QPalette::HighlightedText) != theme.color(QPalette::HighlightedText)) {
            const double sel = ContrastRatio(p.color(QPalette::Highlight), p.color(QPalette::HighlightedText));
            if (sel < 4.5)
                failures << QStringLiteral("%1 selected: %2:1 %3/%4 theme %5/%6").arg(NameOf(w)).arg(sel, 0, 'f', 2).arg(p.color(QPalette::Highlight).name(), p.color(QPalette::HighlightedText).name(), theme.color(QPalette::Highlight).name(), theme.color(QPalette::HighlightedText).name());
        }
    }
}

// The program's windows, made under the palette in force.
struct AllWindows {
    AllWindows() : run(std::string("[Common]\n")) {
        chooser = std::make_unique<TChooseModuleFrm>(run.main->Context(), run.main.get());
        welcome = std::make_unique<TWlcmScrnFrm>();
        welcome->SetVersionText(QStringLiteral("Lindquest 9.3.1.1"));
        progress = std::make_unique<TProgressFrm>();
    }
    std::vector<QWidget*> All() {
        std::vector<QWidget*> all = run.All();
        for (QWidget* w : {static_cast<QWidget*>(chooser.get()), static_cast<QWidget*>(welcome.get()),
                           static_cast<QWidget*>(progress.get())})
            all.push_back(w);
        return all;
    }
    // The texts the learner sees on the pages once a sentence was laid out and answered.
    void FillTexts() {
        Ui::TabSheet1& learn = run.main->Learn().Form();
        learn.BeforeText->setText(QStringLiteral("The sentence that \"SA\" shows"));
        learn.AfterText->setText(QStringLiteral("The next sentence"));
        learn.InpWrdED1->setText(QStringLiteral("typed"));
    }
    QString Check() {
        FillTexts();
        QStringList failures;
        int measured = 0;
        for (QWidget* w : All()) CheckWindow(w, failures, measured);
        if (measured < 60) failures << QStringLiteral("only %1 texts measured").arg(measured);
        return failures.join(QLatin1Char('\n'));
    }

    test::RunWindows run;
    std::unique_ptr<TChooseModuleFrm> chooser;
    std::unique_ptr<TWlcmScrnFrm> welcome;
    std::unique_ptr<TProgressFrm> progress;
};

}  // namespace

class ThemeContrastTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { StartPalette(); }
    void cleanup() { QApplication::setPalette(StartPalette()); }
    void everyTextReadable_data();
    void everyTextReadable();
    void readableAfterAThemeSwitch();
    void partColoursUnderTheDefaultPalette();
    void readableOnKeepsHue();
};

void ThemeContrastTest::everyTextReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("default") << false;
    QTest::newRow("dark") << true;
}

void ThemeContrastTest::everyTextReadable() {
    QFETCH(bool, dark);
    if (dark) QApplication::setPalette(DarkPalette());
    AllWindows windows;
    const QString failures = windows.Check();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void ThemeContrastTest::readableAfterAThemeSwitch() {
    AllWindows windows;
    QApplication::setPalette(DarkPalette());
    QCoreApplication::processEvents();
    QString failures = windows.Check();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
    QApplication::setPalette(StartPalette());
    QCoreApplication::processEvents();
    failures = windows.Check();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void ThemeContrastTest::partColoursUnderTheDefaultPalette() {
    // Under the light default palette the colours stay as laid down: the texts around the board
    // black on 0xDCDCDC, the score blue, the counts and the About title navy, the link maroon.
    AllWindows windows;
    Ui::TabSheet1& learn = windows.run.main->Learn().Form();
    QCOMPARE(learn.BeforeText->palette().color(QPalette::Window), QColor(0xDC, 0xDC, 0xDC));
    QCOMPARE(learn.BeforeText->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(learn.ScoreLbl->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(learn.Score2Lbl->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(learn.Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(learn.InpWrdED0->palette().color(QPalette::Base), QColor(0, 255, 255));
    auto* about = windows.run.main->findChild<QLabel*>(QStringLiteral("Label5"));
    QVERIFY(about);
    QCOMPARE(about->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

void ThemeContrastTest::readableOnKeepsHue() {
    const QColor dark(0x35, 0x35, 0x35);
    QCOMPARE(ReadableOn(QColor(0, 0, 255), Qt::white), QColor(0, 0, 255));
    const QColor blue = ReadableOn(QColor(0, 0, 255), dark);
    QVERIFY(ContrastRatio(blue, dark) >= 4.5);
    QVERIFY(ContrastRatio(blue, dark) < 4.7);  // no further than it takes
    QCOMPARE(blue.hslHue(), 240);
    const QColor black = ReadableOn(QColor(0xee, 0xee, 0xee), QColor(0xdc, 0xdc, 0xdc));
    QVERIFY(ContrastRatio(black, QColor(0xdc, 0xdc, 0xdc)) >= 4.5);
    QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
}

QTEST_MAIN(ThemeContrastTest)
#include "ThemeContrastTest.moc"
