// Device work only asks for its paints: the progress bars and the values it shows reach the
// screen while it waits for the device, never from inside the setter that changed them (a
// paint there sits between a reply and the next request). And what it showed last is on the
// screen when it returns and when a box opens over it. Paints are seen as they reach the
// widgets (an event filter); a setter is on the stack when one of its frames resolves to it.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "platform/NestedLoop.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace device_work_paints_test {

// The setters device work shows its progress and values with (mangled, as the library
// exports them), and a forced paint itself.
constexpr const char* kSetters[] = {
    "12QProgressBar8setValue", "7QWidget7repaint",           "9QLineEdit7setText",
    "9QComboBox15setCurrentIndex", "9QComboBox11setEditText", "13QDateTimeEdit7setDate",
    "15QTreeWidgetItem7setData",
};

const char* SetterOnTheStack()
{
    void* frames[256];
    const int n = backtrace(frames, 256);
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || !info.dli_sname)
            continue;
        for (const char* setter : kSetters)
            if (std::strstr(info.dli_sname, setter))
                return setter;
    }
    return nullptr;
}

// Every paint of the program's widgets: those delivered from inside a setter, and what each
// bar, edit and combo showed when it was last painted.
class PaintWatch : public QObject
{
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    std::vector<std::string> forced;  // the setter of each paint delivered inside one

    std::optional<QString> LastPainted(const QWidget* widget) const
    {
        const auto it = m_Shown.find(widget);
        return it == m_Shown.end() ? std::nullopt : std::optional<QString>(it->second);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        if (const char* setter = SetterOnTheStack())
            forced.emplace_back(setter);
        if (auto* bar = qobject_cast<QProgressBar*>(watched))
            m_Shown[bar] = QString::number(bar->value());
        else if (auto* edit = qobject_cast<QLineEdit*>(watched))
            m_Shown[edit] = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(watched))
            m_Shown[combo] = combo->currentText();
        return QObject::eventFilter(watched, event);
    }

private:
    std::map<const QObject*, QString> m_Shown;
};

QString Showing(const QWidget* widget)
{
    if (auto* bar = qobject_cast<const QProgressBar*>(widget))
        return QString::number(bar->value());
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    return QString();
}

// Each of these that can be seen shows on the screen what it holds: its last paint showed it.
void ExpectOnScreen(const PaintWatch& watch, const std::vector<QWidget*>& widgets, const char* when)
{
    int seen = 0;
    for (QWidget* widget : widgets) {
        if (!widget || !widget->isVisible() || widget->visibleRegion().isEmpty())
            continue;
        ++seen;
        const std::optional<QString> painted = watch.LastPainted(widget);
        ASSERT_TRUE(painted.has_value()) << when << ": " << widget->objectName().toStdString()
                                         << " showing \"" << Showing(widget).toStdString()
                                         << "\" was never painted";
        EXPECT_EQ(*painted, Showing(widget)) << when << ": the screen shows an older state";
    }
    EXPECT_GT(seen, 0) << when;
}

// The tab's bar and the value controls of the page it shows.
std::vector<QWidget*> TabShows(ConfigDlg& tab)
{
    std::vector<QWidget*> widgets{tab.Progress()};
    for (CMyDlgVP* page : tab.ShownPages())
        if (page->isVisible())
            for (CConfigObjProcess* item : page->m_Group.m_Items) {
                widgets.push_back(item->m_pEdit);
                widgets.push_back(item->m_pCombo);
            }
    return widgets;
}

class DeviceWorkPaints : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        f.shell.UseLanguage(GetParam());
        ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
        ASSERT_TRUE(f.shell.ClickTabOf(&tab()));
        HandlePendingEvents();
    }
    ConfigDlg& tab() { return f.Dlg().Config(); }

    AutomationFixture f;
};

TEST_P(DeviceWorkPaints, UploadAndDownloadPaintOnlyWhatWasAskedAndEndOnScreen)
{
    PaintWatch watch;
    tab().UploadButton()->click();
    ASSERT_EQ(tab().StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(tab().Progress()->value(), tab().Progress()->maximum());
    ExpectOnScreen(watch, TabShows(tab()), "after the upload");

    // The download writes the sensor's tables too, a step of the bar per word.
    f.ostra->ResetLog();
    tab().DownloadButton()->click();
    ASSERT_EQ(tab().StatusLine()->text(), LoadLangString(3106)) << f.shell.boxes.Last().text.toStdString();
    EXPECT_GT(f.ostra->TableStarts(), 0);
    ExpectOnScreen(watch, TabShows(tab()), "after the download");
    EXPECT_TRUE(watch.forced.empty()) << watch.forced.size() << " paints inside a setter, the first in "
                                      << (watch.forced.empty() ? "" : watch.forced.front());
}

TEST_P(DeviceWorkPaints, ABoxOpensOverWhatTheUploadShowedLast)
{
    const ShortWaits quick;
    PaintWatch watch;
    int boxes = 0;
    int stepsAtBox = 0;
    f.shell.boxes.OnShow([&](const RecordedBox&) {
        if (boxes++ == 0)
            stepsAtBox = tab().Progress()->value();
        ExpectOnScreen(watch, TabShows(tab()), "as the box opens");
    });
    // A register half-way through stops answering.
    f.ostra->Live().Silence(396);
    tab().UploadButton()->click();
    f.shell.boxes.OnShow(nullptr);
    EXPECT_EQ(tab().StatusLine()->text(), LoadLangString(3101));
    EXPECT_GT(boxes, 0);
    EXPECT_GT(stepsAtBox, 0) << "the box came before the first step";
    EXPECT_TRUE(watch.forced.empty()) << watch.forced.size() << " paints inside a setter";
}

TEST_P(DeviceWorkPaints, AFlowPaintsItsBarOnlyWhenAsked)
{
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    g_CurrentFlow.name = QStringLiteral("Paints");
    g_CurrentFlow.steps = {
        MakeStep("Null", "ShowWindow", "ConfigDlg"),  MakeStep("Config", "UploadToData", "OutHigh"),
        MakeStep("Null", "Wait", "", "0"),            MakeStep("Config", "UploadToData", "TemUpperCH1"),
        MakeStep("Null", "ShowWindow", "AutoSetDlg"), MakeStep("Null", "ThreadSleep", "", "0"),
        MakeStep("Null", "ShowWindow", "ConfigDlg"),  MakeStep("Null", "Wait", "", "20"),
    };
    ASSERT_TRUE(assistant.ListFlows());
    HandlePendingEvents();
    PaintWatch watch;
    ASSERT_TRUE(assistant.RunFlow(0, true));
    // No box but the end of a run that calibrated nothing.
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{NothingCalibratedNote(f.Dlg())});
    EXPECT_EQ(assistant.Progress()->value(), assistant.Progress()->maximum());
    ExpectOnScreen(watch, {assistant.Progress()}, "after the flow");
    EXPECT_TRUE(watch.forced.empty()) << watch.forced.size() << " paints inside a setter, the first in "
                                      << (watch.forced.empty() ? "" : watch.forced.front());
}

INSTANTIATE_TEST_SUITE_P(Languages, DeviceWorkPaints, ::testing::Values("Chinese", "English"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace device_work_paints_test
