#pragma once
// The program's message boxes: QMessageBox when a real display is there and the call comes from
// the application's own thread; otherwise the text goes to standard error as StderrPrompter
// writes it (a yes/no question is then answered "no"). The entry installs one for the run.
#include <memory>

#include "platform/Prompter.h"

class QMessageBox;

namespace lq {

// The box Show opens: `text` shown as plain text (a module's name in it is never read as HTML),
// the default button Yes for a question and Ok otherwise.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption, MsgIcon icon,
                                            MsgButtons buttons);

class QtPrompter final : public Prompter {
public:
    MsgResult Show(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
};

}  // namespace lq
