#pragma once
// The keyboard road to a list's double-click action, as the tests drive it: Return, Enter (on
// the keypad) and Space on the current row, a held key's repeats, and a single click under a
// style that activates items on a single click (as a desktop's single-click setting does).
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QTest>
#include <utility>

namespace lq::test {

struct RowKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};
inline const RowKey kRowKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
    {Qt::Key_Space, Qt::NoModifier, "Space"},
};

// One press and release of `key` on `view` (the widget with the keyboard); with `repeat` the
// press is a held key's repeat.
inline void PressRowKey(QAbstractItemView* view, const RowKey& key, bool repeat = false) {
    const QString text = key.key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, text, repeat);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, text, repeat);
    QApplication::sendEvent(view, &release);
}

// A style whose item views emit `activated` on a single click.
class SingleClickStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ItemView_ActivateItemOnSingleClick) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Clicks once on `index` of `view` under SingleClickStyle; the number of `activated` signals
// the click gave (the tests check it is 1, so that the click did reach Qt's activation).
inline int ClickOnceActivating(QAbstractItemView* view, const QModelIndex& index) {
    static SingleClickStyle* style = new SingleClickStyle;  // outlives every view that uses it
    view->setStyle(style);
    int activated = 0;
    const QMetaObject::Connection c =
        QObject::connect(view, &QAbstractItemView::activated, [&activated] { ++activated; });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QObject::disconnect(c);
    return activated;
}

}  // namespace lq::test
