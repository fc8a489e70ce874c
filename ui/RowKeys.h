#pragma once
// The keyboard road to a list's double-click action: Return, Enter and Space on the current row
// run the same handler as the double click. Qt's `activated` signal is not used, since some
// desktops (a single-click setting) emit it on a single click, and a single click must only
// select. A held key acts once, not at every repeat; keys with Ctrl, Shift or Alt keep the
// view's own meaning.
#include <functional>

class QAbstractItemView;

namespace lq {

// `action` runs when one of the keys is pressed while `view` has the keyboard and a current row.
void ActOnRowKeys(QAbstractItemView* view, std::function<void()> action);

}  // namespace lq
