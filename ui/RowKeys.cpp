/*
 * Turns an unmodified Return, Enter or Space press on an item view's valid current row into one
 * call of a stored action, through an event filter parented to the view so that it is destroyed
 * with the view.
 */
#include "ui/RowKeys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

namespace lq {
namespace {

class RowKeyFilter final : public QObject {
public:
    RowKeyFilter(QAbstractItemView* view, std::function<void()> action)
        : QObject(view), view_(view), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != view_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other keys, or a view with no current row, go on to the view unchanged.
        if (!IsRowKey(*key) || !view_->currentIndex().isValid()) return false;
        // A repeated key is still swallowed here, so the view never acts on the repeats either.
        if (!key->isAutoRepeat()) action_();
        return true;
    }

private:
    static bool IsRowKey(const QKeyEvent& key) {
        // The keypad flag is ignored so that the keypad Enter counts; any other modifier leaves
        // the key to the view.
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
    }

    QAbstractItemView* view_;
    std::function<void()> action_;
};

}  // namespace

void ActOnRowKeys(QAbstractItemView* view, std::function<void()> action) {
    view->installEventFilter(new RowKeyFilter(view, std::move(action)));
}

}  // namespace lq
