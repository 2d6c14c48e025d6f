// A flow never waits or asks over a window it has not painted: the page a ShowWindow step
// switched to, and the assistant's step list and progress bar, are painted early in the step
// that follows, whatever that step is, never only when it ends. The paints are counted as they reach
// the widgets (an event filter), timed against the moment each step begins (its row in the
// step list comes up).
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace flow_paints_test {

// Early in the step: well inside the ThreadSleep row's second, so a paint held back to the end
// of the step fails, while a loaded machine's late delivery does not.
constexpr qint64 kPaintedWithinMs = 500;

int TabIndex(const char* name)
{
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].name == QLatin1String(name))
            return int(i);
    return -1;
}

// The paints of the watched widgets (each with everything inside it) and the start of every
// step, in milliseconds since it was made.
class PaintWatch : public QObject
{
public:
    enum Part { Page, StepList, ProgressBar };

    PaintWatch(AutoAssistantDlg& assistant, QWidget* page)
    {
        m_Parts[Page] = page;
        m_Parts[StepList] = assistant.StepList();
        m_Parts[ProgressBar] = assistant.Progress();
        m_List = assistant.StepList();
        m_Progress = assistant.Progress();
        m_Clock.start();
        connect(assistant.StepList(), &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0) {
                m_StepStarts.emplace(row, m_Clock.elapsed());
                m_StartValues.emplace(row, m_Progress->value());
            }
        });
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    qint64 Now() const { return m_Clock.elapsed(); }
    // The run begins with its first step (whose row may be up already).
    void RunBegins() { m_StepStarts.emplace(0, m_Clock.elapsed()); }
    // The progress bar's value once the step's row came up.
    int StartValue(int row) const { return m_StartValues.at(row); }
    std::optional<qint64> StepStart(int row) const
    {
        const auto it = m_StepStarts.find(row);
        return it == m_StepStarts.end() ? std::nullopt : std::optional<qint64>(it->second);
    }
    // The first paint of a part at or after a moment.
    std::optional<qint64> FirstPaint(Part part, qint64 from) const
    {
        for (const Paint& paint : m_Paints.at(part))
            if (paint.at >= from)
                return paint.at;
        return std::nullopt;
    }
    // The first paint of a part showing a state: the step list's current row, the progress
    // bar's value.
    std::optional<qint64> FirstPaintShowing(Part part, int state) const
    {
        for (const Paint& paint : m_Paints.at(part))
            if (paint.state == state)
                return paint.at;
        return std::nullopt;
    }
    int PaintsSince(Part part, qint64 from) const
    {
        int n = 0;
        for (const Paint& paint : m_Paints.at(part))
            n += paint.at >= from;
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            for (auto& [part, root] : m_Parts)
                if (root && (root == widget || root->isAncestorOf(widget)))
                    m_Paints[part].push_back(
                        {m_Clock.elapsed(), part == StepList ? m_List->currentRow() : m_Progress->value()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Paint
    {
        qint64 at;
        int state;
    };
    std::map<Part, QPointer<QWidget>> m_Parts;
    QPointer<QListWidget> m_List;
    QPointer<CMyProgressCtrl> m_Progress;
    std::map<Part, std::vector<Paint>> m_Paints{{Page, {}}, {StepList, {}}, {ProgressBar, {}}};
    std::map<int, int> m_StartValues;
    std::map<int, qint64> m_StepStarts;
    QElapsedTimer m_Clock;
};

struct Row
{
    const char* name;
    std::vector<StepRecord> steps;  // the last shows `page`, then the waiting or asking step
    const char* page;
};

class FlowPaints : public ::testing::TestWithParam<int>
{
};

std::vector<Row> Rows()
{
    const StepRecord wait = MakeStep("Null", "Wait", "", "3000");
    return {
        {"ShowWindow then Wait", {MakeStep("Null", "ShowWindow", "ConfigDlg"), wait}, "ConfigDlg"},
        {"ShowWindow then the real box",
         {MakeStep("Null", "ShowWindow", "SettingDlg"),
          MakeStep("Null", "PopOutMsgBox", "SettingDlg", "请接入300.1Ω标准信号后确定")},
         "SettingDlg"},
        {"ShowWindow then ThreadSleep",
         {MakeStep("Null", "ShowWindow", "ConfigDlg"), MakeStep("Null", "ThreadSleep", "", "1000")},
         "ConfigDlg"},
        {"ShowWindow then a device step",
         {MakeStep("Null", "ShowWindow", "ConfigDlg"), MakeStep("Config", "UploadToData", "OutHigh")},
         "ConfigDlg"},
        {"quick ShowWindow steps in a row, then Wait",
         {MakeStep("Null", "ShowWindow", "DebugDlg"), MakeStep("Null", "ShowWindow", "ConfigDlg"),
          MakeStep("Null", "ShowWindow", "DebugDlg"), MakeStep("Null", "ShowWindow", "SettingDlg"),
          MakeStep("Null", "ShowWindow", "ConfigDlg"), wait},
         "ConfigDlg"},
    };
}

TEST_P(FlowPaints, ThePageAndTheAssistantArePaintedEarlyInTheNextStep)
{
    const Row row = Rows().at(std::size_t(GetParam()));
    SCOPED_TRACE(row.name);
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.Dlg().show();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    // The run begins on the automatic-calibration page, all of it painted.
    StepRecord start = MakeStep("Null", "ShowWindow", "AutoSetDlg");
    ASSERT_EQ(f.Dlg().ExecuteStep(start), STEP_OK);
    g_CurrentFlow.name = QStringLiteral("Paints");
    g_CurrentFlow.steps = row.steps;
    ASSERT_TRUE(assistant.ListFlows());
    HandlePendingEvents();
    const int index = TabIndex(row.page);
    ASSERT_GE(index, 0);
    QWidget* page = g_FrameInfo.tabs[std::size_t(index)].page;
    ASSERT_TRUE(page->isHidden());

    const int last = int(row.steps.size()) - 1;
    PaintWatch watch(assistant, page);
    // The waiting or asking step ends once the page has been painted after it began (a Stop
    // ends the Wait; the real box is closed as a person would), or, painted never, after 2 s.
    const MessageBoxHandler recorder = SetMessageBoxHandler(nullptr);
    bool boxShown = false;
    int pagePaintsWhileAsked = -1;
    QObject guard;
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, &guard, [&] {
        const std::optional<qint64> began = watch.StepStart(last);
        if (!began)
            return;
        const bool painted = watch.FirstPaint(PaintWatch::Page, *watch.StepStart(last - 1)).has_value() &&
                             watch.FirstPaintShowing(PaintWatch::StepList, last).has_value();
        if (!painted && watch.Now() - *began < 2000)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxShown = true;
            pagePaintsWhileAsked = watch.PaintsSince(PaintWatch::Page, *watch.StepStart(last - 1));
            box->done(QMessageBox::Ok);
        } else if (f.Dlg().m_WaitActive) {
            assistant.OnBnClickedStop();
        }
    });
    end.start(5);
    watch.RunBegins();
    ASSERT_TRUE(assistant.RunFlow(0, true));
    end.stop();
    SetMessageBoxHandler(recorder);

    const std::optional<qint64> shown = watch.StepStart(last - 1);
    const std::optional<qint64> began = watch.StepStart(last);
    ASSERT_TRUE(shown && began);
    EXPECT_EQ(f.Dlg().TabCtrl().currentIndex(), index);
    EXPECT_FALSE(page->isHidden());
    // The page shown: painted after it was switched to, early in the next step.
    const std::optional<qint64> pagePainted = watch.FirstPaint(PaintWatch::Page, *shown);
    ASSERT_TRUE(pagePainted) << "the page was never painted";
    EXPECT_LE(*pagePainted - *began, kPaintedWithinMs)
        << "the page was first painted " << *pagePainted - *began << " ms into the step";
    // The assistant: its step list and progress bar show the step that runs.
    const std::optional<qint64> listPainted = watch.FirstPaintShowing(PaintWatch::StepList, last);
    ASSERT_TRUE(listPainted) << "the step list never showed the step";
    EXPECT_LE(*listPainted - *began, kPaintedWithinMs);
    const std::optional<qint64> barPainted = watch.FirstPaintShowing(PaintWatch::ProgressBar, watch.StartValue(last));
    ASSERT_TRUE(barPainted) << "the progress bar never showed the step";
    EXPECT_LE(*barPainted - *began, kPaintedWithinMs);
    if (row.steps.back().actionCommand == QLatin1String("PopOutMsgBox")) {
        EXPECT_TRUE(boxShown);
        EXPECT_GT(pagePaintsWhileAsked, 0);
    }
    EXPECT_EQ(assistant.Progress()->value(), assistant.Progress()->maximum());
}

INSTANTIATE_TEST_SUITE_P(Rows, FlowPaints, ::testing::Range(0, int(Rows().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = Rows().at(std::size_t(info.param)).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace flow_paints_test
