#pragma once
// Records every message box shown while it lives and answers them from a script, so a test
// asserts the exact text and caption the program showed. Installs itself as the message-box
// handler; the previous handler is restored when it goes.
#include "platform/MessageBox.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

struct RecordedBox
{
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    MbButtons buttons = MbButtons::Ok;
    MbIcon icon = MbIcon::None;
    MbLabels labels;  // a labelled box's buttons
    // The texts of a labelled box's buttons, in order.
    std::vector<QString> ButtonTexts() const;
};

class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Answers for the next boxes, in order. When the queue is empty a box gets the default:
    // its first button (Ok, Yes or Retry); a labelled box the answer Enter gives.
    void Answer(MbAnswer answer) { m_answers.push_back(answer); }
    // Runs while a box is "open" (on the UI thread), e.g. to look at the program's state then
    // or to wait in a nested loop as a modal box would.
    void OnShow(std::function<void(const RecordedBox&)> callback) { m_onShow = std::move(callback); }

    const std::vector<RecordedBox>& Boxes() const { return m_boxes; }
    std::size_t Count() const { return m_boxes.size(); }
    // The last box (an empty record when none was shown).
    RecordedBox Last() const { return m_boxes.empty() ? RecordedBox{} : m_boxes.back(); }
    std::vector<QString> Texts() const;
    void Clear() { m_boxes.clear(); }

private:
    MbAnswer Show(QWidget* owner, const QString& text, const QString& caption, MbButtons buttons,
                  MbIcon icon, const MbLabels& labels);

    MessageBoxHandler m_previous;
    std::vector<RecordedBox> m_boxes;
    std::deque<MbAnswer> m_answers;
    std::function<void(const RecordedBox&)> m_onShow;
};
