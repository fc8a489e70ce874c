/*
 * Sets the window and every QLabel beneath it to plain text; a null window is ignored.
 */
#include "ui/OutsideText.h"

#include <QLabel>

namespace lq {

void ShowLabelsAsPlainText(QWidget* window) {
    if (!window) return;
    if (auto* label = qobject_cast<QLabel*>(window)) label->setTextFormat(Qt::PlainText);
    for (QLabel* label : window->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

}  // namespace lq
