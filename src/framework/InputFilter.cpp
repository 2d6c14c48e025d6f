#include "framework/InputFilter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const char* const kFilterName = "tessarin_input_filter";

class InputFilterObject : public QObject
{
public:
    InputFilterObject(QLineEdit* edit, CharFilter filter)
        : QObject(edit), m_edit(edit), m_filter(std::move(filter))
    {
        setObjectName(QLatin1String(kFilterName));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        QChar character;
        if (!TypedCharacter(static_cast<QKeyEvent*>(event), &character))
            return false;
        return m_filter(m_edit, character);
    }

private:
    QLineEdit* m_edit;
    CharFilter m_filter;
};

}  // namespace

bool TypedCharacter(const QKeyEvent* event, QChar* character)
{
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

void InstallInputFilter(QLineEdit* edit, CharFilter filter)
{
    if (!edit)
        return;
    if (QObject* old = edit->findChild<QObject*>(QLatin1String(kFilterName),
                                                 Qt::FindDirectChildrenOnly)) {
        edit->removeEventFilter(old);
        delete old;
    }
    if (!filter)
        return;
    edit->installEventFilter(new InputFilterObject(edit, std::move(filter)));
}

void InstallInputFilter(QComboBox* combo, CharFilter filter)
{
    if (combo)
        InstallInputFilter(combo->lineEdit(), std::move(filter));
}
