#include "recharge/hours_box.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace qinghe {

HoursBox::HoursBox(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

bool HoursBox::typeable(QChar ch) { return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-'); }

void HoursBox::keyPressEvent(QKeyEvent* event) {
    // Shortcuts (paste, undo, select all) and editing keys pass; a key that would type
    // a character is dropped unless the character is a digit or the minus sign.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString typed = event->text();
    if (!shortcut && !typed.isEmpty() && typed.at(0).isPrint()) {
        for (const QChar ch : typed) {
            if (!typeable(ch)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

// Text committed by an input method is typed text too: only digits and minus signs
// of it reach the box (full-width digits do not).
void HoursBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    QString kept;
    for (const QChar ch : committed)
        if (typeable(ch)) kept += ch;
    if (kept == committed) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}

}  // namespace qinghe
