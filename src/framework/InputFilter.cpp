/*
 * Judges typed characters through an event filter and whole texts through a validator, each kept
 * as a named child of the widget it serves so that a later install can find and replace it. Key
 * presses and input-method commits share one path: a commit is split into made-up key presses, and
 * each goes through TypedCharacter and then the page's filter. What passes goes straight to the
 * edit, where a validator still judges the resulting text.
 */
#include "framework/InputFilter.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {

const char* const kFilterName = "tessarin_input_filter";
const char* const kJudgeName = "tessarin_text_judge";

// The edit undoes a change its validator calls invalid, unless the text before was invalid too.
class TextJudgeValidator : public QValidator
{
public:
    TextJudgeValidator(QLineEdit* edit, TextJudge judge) : QValidator(edit), m_judge(std::move(judge))
    {
        setObjectName(QLatin1String(kJudgeName));
    }

    // Invalid rather than Intermediate is what makes the edit take the change back; an
    // Intermediate text would be left standing.
    State validate(QString& input, int&) const override { return m_judge(input) ? Acceptable : Invalid; }

private:
    TextJudge m_judge;
};

class InputFilterObject : public QObject
{
public:
    InputFilterObject(QObject* watched, QLineEdit* edit, CharFilter filter)
        : QObject(watched), m_watched(watched), m_edit(edit), m_filter(std::move(filter))
    {
        setObjectName(QLatin1String(kFilterName));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_watched)
            return false;
        if (event->type() == QEvent::KeyPress)
            return Swallow(static_cast<QKeyEvent*>(event));
        // True here means the commit has already been delivered piece by piece, so the original
        // event must not reach the edit as well. An event that only composes gives false and takes
        // its normal way.
        if (event->type() == QEvent::InputMethod)
            return CommitCharacterwise(m_edit, static_cast<QInputMethodEvent*>(event),
                                       [this](QKeyEvent* key) { return Swallow(key); });
        return false;
    }

private:
    bool Swallow(const QKeyEvent* key) const
    {
        QChar character;
        return TypedCharacter(key, &character) && m_filter(m_edit, character);
    }

    QObject* m_watched;
    QLineEdit* m_edit;
    CharFilter m_filter;
};

void Install(QObject* watched, QLineEdit* edit, CharFilter filter)
{
    // Direct children only: a combo's edit is itself a child of the combo and carries a filter of
    // the same name. A deep search from the combo would find that one and delete it.
    if (QObject* old = watched->findChild<QObject*>(QLatin1String(kFilterName),
                                                    Qt::FindDirectChildrenOnly)) {
        watched->removeEventFilter(old);
        delete old;
    }
    if (filter)
        watched->installEventFilter(new InputFilterObject(watched, edit, std::move(filter)));
}

}  // namespace

bool TypedCharacter(const QKeyEvent* event, QChar* character)
{
    // Tested before the modifiers, so Ctrl+Backspace is also reported as QChar(8).
    if (event->key() == Qt::Key_Backspace) {
        *character = QChar(8);
        return true;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    *character = text.at(0);
    return true;
}

QLineEdit* TypingEdit(QObject* target)
{
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(target))
        return combo->lineEdit();
    return nullptr;
}

bool CommitCharacterwise(QLineEdit* edit, const QInputMethodEvent* event,
                         const std::function<bool(QKeyEvent* key)>& swallow)
{
    if (!edit || event->commitString().isEmpty())
        return false;
    bool first = true;
    for (const QChar character : event->commitString()) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        if (swallow(&key))
            continue;
        QInputMethodEvent piece;
        // The text the method replaces goes with the first character that is taken.
        piece.setCommitString(QString(character), first ? event->replacementStart() : 0,
                              first ? event->replacementLength() : 0);
        // Cleared only once a character is let through. If the first is swallowed, the second
        // still carries the replacement; if all are swallowed, the old text stays.
        first = false;
        // Straight to the edit: the character has been judged, no filter sees it twice.
        edit->event(&piece);
    }
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    edit->event(&composing);
    return true;
}

void InstallInputFilter(QLineEdit* edit, CharFilter filter)
{
    if (edit)
        Install(edit, edit, std::move(filter));
}

void InstallInputFilter(QComboBox* combo, CharFilter filter)
{
    if (!combo || !combo->lineEdit())
        return;
    Install(combo->lineEdit(), combo->lineEdit(), filter);
    Install(combo, combo->lineEdit(), std::move(filter));
}

void InstallTextJudge(QLineEdit* edit, TextJudge judge)
{
    if (!edit)
        return;
    QObject* old = edit->findChild<QObject*>(QLatin1String(kJudgeName), Qt::FindDirectChildrenOnly);
    // Only the old judge is detached here; a validator set elsewhere stays until a new judge takes
    // its place.
    if (edit->validator() == old)
        edit->setValidator(nullptr);
    delete old;
    if (judge)
        edit->setValidator(new TextJudgeValidator(edit, std::move(judge)));
}
