/*
 * Puts itself in place as the message-box handler on construction and hands the saved one back on
 * destruction, so nested recorders must end in reverse order. In between, each box goes through
 * Show, which stores it, runs the callback and then picks the answer, from the queue first and
 * otherwise by the kind of buttons.
 */
#include "support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = SetMessageBoxHandler(
        [this](QWidget* owner, const QString& text, const QString& caption, MbButtons buttons,
               MbIcon icon, const MbLabels& labels) { return Show(owner, text, caption, buttons, icon, labels); });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHandler(std::move(m_previous));
}

std::vector<QString> MessageBoxRecorder::Texts() const
{
    std::vector<QString> texts;
    for (const RecordedBox& box : m_boxes)
        texts.push_back(box.text);
    return texts;
}

std::vector<QString> RecordedBox::ButtonTexts() const
{
    std::vector<QString> texts;
    for (const MbLabels::Button& button : labels.buttons)
        texts.push_back(button.text);
    return texts;
}

MbAnswer MessageBoxRecorder::Show(QWidget* owner, const QString& text, const QString& caption,
                                  MbButtons buttons, MbIcon icon, const MbLabels& labels)
{
    m_boxes.push_back({owner, text, caption, buttons, icon, labels});
    if (m_onShow) {
        const RecordedBox shown = m_boxes.back();  // the callback may show further boxes
        m_onShow(shown);
    }
    // Looked at only after the callback, so an answer queued there still serves this box, while a
    // box shown inside the callback takes its answer from the queue first.
    if (!m_answers.empty()) {
        const MbAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    switch (buttons) {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel:
        return MbAnswer::Yes;
    case MbButtons::RetryCancel:
    case MbButtons::RetryYesNoCancel:
        return MbAnswer::Retry;
    case MbButtons::Labelled:
        return labels.safe;
    default:
        return MbAnswer::Ok;
    }
}
