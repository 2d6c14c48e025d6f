// The Sorrel calibration page against the simulated isolator: the nine points and nine
// read-backs, the inputs measured by the device, the outputs driven without a channel, each
// point stored with its own store command, and the "SLumbo" limits.
#include "lines/common/CalibrationPageFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/SorrelDevice.h"
#include "framework/PageOperation.h"
#include "lines/common/RegularItems.h"
#include "lines/sorrel/SetSorrelCalibrateDlg.h"

#include <QLineEdit>

using devsim::SorrelDevice;

namespace {

class SorrelCalibration : public CalibrationPageTest<SetSorrelCalibrateDlg>
{
protected:
    void TearDown() override
    {
        SetSorrelCalibrateDlg::s_SetPointToggle = SelectionToggle{true};
        SetSorrelCalibrateDlg::s_ValueToggle = SelectionToggle{false};
        CalibrationPageTest::TearDown();
    }
    // The sample's Sorrel model: inputs 19 to 21, outputs 3.9 to 4.1 and 19.8 to 20.2 mA.
    SimulatedDevice<SorrelDevice>& Open() { return CalibrationPageTest::Open<SorrelDevice>("Sorrel-3 "); }
    SimulatedDevice<SorrelDevice>& Device() { return Started<SorrelDevice>(); }
    static QString Question(double minimum, double maximum)
    {
        return Text(3183) + QString::number(minimum, 'f', 2) + QStringLiteral("-") + QString::number(maximum, 'f', 2)
               + Text(3184);
    }
};

}  // namespace

TEST_F(SorrelCalibration, NinePointsNineValuesAndTheToggles)
{
    Open();
    EXPECT_EQ(SetPointKeys(), L({"CalibInput20mACH1", "CalibInput20mACH2", "CalibInput20mACH3", "CalibOutput20mACH1",
                                 "CalibOutput4mACH1", "CalibOutput20mACH2", "CalibOutput4mACH2", "CalibOutput20mACH3",
                                 "CalibOutput4mACH3"}));
    EXPECT_EQ(ValueKeys(), L({"GetValueADCH1", "GetValueADCH2", "GetValueADCH3", "GetValueInputCH1", "GetValueInputCH2",
                              "GetValueInputCH3", "GetValueOutputCH1", "GetValueOutputCH2", "GetValueOutputCH3"}));
    EXPECT_EQ(page.m_CalibInput20mACH2.m_Caption, Text(4053));
    EXPECT_EQ(page.m_CalibOutput4mACH3.m_Caption, Text(4060));
    EXPECT_EQ(page.m_GetValueOutputCH3.m_Caption, Text(4215));
    EXPECT_EQ(page.m_GetValueADCH3.m_pSelectBox->text(), Text(4208));
    EXPECT_EQ(ButtonText(page.m_CalibOutput4mACH2), "CH2:4mA");
    for (const CSetObjProcess* p : page.m_SetPoints.m_Items)
        EXPECT_TRUE(p->IsChecked() && p->m_pEdit->isEnabled() && p->m_pEdit->text().isEmpty()) << p->m_Key.toStdString();
    for (const CConfigObjProcess* v : page.m_Values.m_Items)
        EXPECT_FALSE(v->IsChecked() || v->m_pEdit->isEnabled()) << v->m_Key.toStdString();
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3053));
    EXPECT_EQ(page.m_pValueToggle->text(), Text(3053));

    // The value toggle starts at "none ticked": its first click ticks every value.
    page.m_pValueToggle->click();
    for (const CConfigObjProcess* v : page.m_Values.m_Items)
        EXPECT_TRUE(v->IsChecked() && v->m_pEdit->isEnabled()) << v->m_Key.toStdString();
    EXPECT_EQ(page.m_pValueToggle->text(), Text(3053));
    page.m_pSetPointToggle->click();
    for (const CSetObjProcess* p : page.m_SetPoints.m_Items)
        EXPECT_FALSE(p->IsChecked() || p->m_pEdit->isEnabled()) << p->m_Key.toStdString();
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));

    // The flags outlive the window: rebuilt, every point is ticked, and the next click ticks
    // them again.
    BuildPage();
    EXPECT_TRUE(page.m_CalibInput20mACH1.IsChecked());
    page.m_pSetPointToggle->click();
    EXPECT_TRUE(page.m_CalibInput20mACH1.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3053));
}

TEST_F(SorrelCalibration, EachPointIsMeasuredOrDrivenThenStoredWithItsOwnStore)
{
    struct Case
    {
        CSetObjProcess* (*point)(SetSorrelCalibrateDlg&);
        unsigned measure;  // input points: the register measured; 0: an output point
        const char* action;  // what the button sends
        const char* typed;   // output points: the meter reading
        const char* shown;   // the edit after the button
        unsigned store;
        float stored;
    };
    const Case cases[] = {
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibInput20mACH1; }, 232, nullptr, nullptr, "20.014", 96, 20.014f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibInput20mACH2; }, 236, nullptr, nullptr, "20.014", 100, 20.014f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibInput20mACH3; }, 240, nullptr, nullptr, "20.014", 104, 20.014f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput20mACH1; }, 0, "56 0=0", "20.0137", "", 40, 20.0137f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput4mACH1; }, 0, "55 0=0", "4.01", "", 36, 4.01f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput20mACH2; }, 0, "56 0=0", "19.9", "", 112, 19.9f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput4mACH2; }, 0, "55 0=0", "3.95", "", 108, 3.95f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput20mACH3; }, 0, "56 0=0", "20.05", "", 120, 20.05f},
        {[](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput4mACH3; }, 0, "55 0=0", "4.002", "", 116, 4.002f},
    };
    auto& d = Open();
    for (const Case& c : cases) {
        CSetObjProcess& point = *c.point(page);
        SCOPED_TRACE(point.m_Key.toStdString());
        ResetLog();
        d.Memory().SetFloat(232, 20.0137f);
        d.Memory().SetFloat(236, 20.0137f);
        d.Memory().SetFloat(240, 20.0137f);
        page.SelectSetPoints(page.m_pSetPoints, true);
        point.m_pEdit->setText(QStringLiteral("stale"));
        Click(point);
        EXPECT_EQ(point.m_pEdit->text(), QString::fromLatin1(c.shown));
        if (c.measure) {
            EXPECT_TRUE(ReadsAre(Reads(), std::vector<unsigned>{c.measure}));
            EXPECT_TRUE(Sent().empty());
        } else {
            // No channel in the command: every output is driven, and stays so.
            EXPECT_TRUE(Reads().empty());
            EXPECT_TRUE(SentIs(L({c.action})));
            ASSERT_TRUE(d.Output());
            EXPECT_EQ(d.Output()->command, c.action[1] == '6' ? 56 : 55);
            point.m_pEdit->setText(QString::fromLatin1(c.typed));
        }
        ResetLog();
        Only({&point});
        EXPECT_TRUE(page.CheckAndSave()) << Log();
        EXPECT_TRUE(SentIs((std::vector<QString>{QStringLiteral("31 %1=").arg(c.store) + QString::number(double(c.stored)),
                                                QStringLiteral("91 0=0")})));
        EXPECT_EQ(d.Memory().StoredFloat(c.store), c.stored);
        EXPECT_EQ(page.m_pStatus->text(), Text(4152));
    }

    // Several points: each stored right after its value, in the page's order.
    page.m_CalibOutput4mACH3.m_pEdit->setText(QStringLiteral("4"));
    page.m_CalibInput20mACH1.m_pEdit->setText(QStringLiteral("20"));
    page.m_CalibOutput20mACH1.m_pEdit->setText(QStringLiteral("20"));
    Only({&page.m_CalibOutput4mACH3, &page.m_CalibInput20mACH1, &page.m_CalibOutput20mACH1});
    ResetLog();
    EXPECT_TRUE(page.CheckAndSave());
    EXPECT_TRUE(SentIs(L({"31 96=20", "91 0=0", "31 40=20", "91 0=0", "31 116=4", "91 0=0"})));
}

TEST_F(SorrelCalibration, LimitsOfTheLumboRecordAskBeforeAnythingIsSent)
{
    Open();
    LumboFeatureRecord& f = g_Selection.version.SLumbo;
    f.CaliLimitOutput4mAMax = 4.2;
    f.CaliLimitOutput4mAMin = 3.8;
    struct Case
    {
        CSetObjProcess* (*point)(SetSorrelCalibrateDlg&);
        const char* typed;
        MbAnswer answer;  // to the question
        QString box;      // the last box; empty: none
        std::vector<QString> sent;
    };
    const auto out4 = [](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput4mACH3; };
    const auto out20 = [](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibOutput20mACH2; };
    const auto in = [](SetSorrelCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CalibInput20mACH1; };
    const Case cases[] = {
        {out4, "4.25", MbAnswer::No, Question(3.8, 4.2), {}},
        {out4, "4.25", MbAnswer::Yes, Question(3.8, 4.2), L({"31 116=4.25", "91 0=0"})},
        {out4, "4.2", MbAnswer::No, QString(), L({"31 116=4.2", "91 0=0"})},
        {out4, "", MbAnswer::Yes, Text(3182), {}},
        {out4, "mA4", MbAnswer::Yes, Text(3182), {}},
        {out20, "20.3", MbAnswer::No, Question(19.8, 20.2), {}},
        {in, "18.5", MbAnswer::No, Question(19, 21), {}},
        {in, "-20", MbAnswer::Yes, Question(19, 21), L({"31 96=-20", "91 0=0"})},
        // Beyond a float: refused even after Yes.
        {in, "1e40", MbAnswer::Yes, page.m_CalibInput20mACH1.m_Caption + Text(kMsgRawDoesNotFit), {}},
    };
    for (const Case& c : cases) {
        CSetObjProcess& point = *c.point(page);
        SCOPED_TRACE(point.m_Key.toStdString() + " " + c.typed);
        boxes.Clear();
        if (c.box.startsWith(Text(3183)))
            boxes.Answer(c.answer);
        ResetLog();
        EXPECT_EQ(SaveOnly(point, QString::fromLatin1(c.typed)), !c.sent.empty());
        EXPECT_TRUE(SentIs(c.sent));
        if (c.box.isEmpty())
            EXPECT_EQ(boxes.Count(), 0u);
        else
            EXPECT_EQ(boxes.Last().text, c.box);
    }

    // A refusal anywhere stops Save before the first write.
    boxes.Clear();
    boxes.Answer(MbAnswer::No);
    page.m_CalibInput20mACH1.m_pEdit->setText(QStringLiteral("20"));
    page.m_CalibOutput4mACH1.m_pEdit->setText(QStringLiteral("5"));
    Only({&page.m_CalibInput20mACH1, &page.m_CalibOutput4mACH1});
    ResetLog();
    EXPECT_FALSE(page.CheckAndSave());
    EXPECT_TRUE(Sent().empty());

    // A version without the record still asks: every limit is then zero.
    g_Selection.version.SLumbo = LumboFeatureRecord{};
    boxes.Clear();
    boxes.Answer(MbAnswer::No);
    ResetLog();
    EXPECT_FALSE(SaveOnly(page.m_CalibOutput20mACH1, QStringLiteral("20")));
    EXPECT_EQ(boxes.Last().text, Question(0, 0));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SorrelCalibration, ASilentDeviceStopsTheOperationAndKeepsEarlierPointsStored)
{
    auto& d = Open();
    // A failed measurement leaves the edit empty, and Save then stops with 3182.
    d.SilenceAt(32, 240);
    page.m_CalibInput20mACH3.m_pEdit->setText(QStringLiteral("20.5"));
    Click(page.m_CalibInput20mACH3);
    EXPECT_TRUE(page.m_CalibInput20mACH3.m_pEdit->text().isEmpty());
    boxes.Clear();
    ResetLog();
    EXPECT_FALSE(SaveOnly(page.m_CalibInput20mACH3, page.m_CalibInput20mACH3.m_pEdit->text()));
    EXPECT_EQ(boxes.Last().text, Text(3182));
    EXPECT_TRUE(Sent().empty());

    // The third point's value goes unanswered: the two before it stay stored, Save stops there,
    // and its status names them (each stored by its own commit, as on Brennik).
    g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    d.ClearSilence();
    d.SilenceAt(31, 112);
    page.m_CalibOutput20mACH1.m_pEdit->setText(QStringLiteral("20.01"));
    page.m_CalibOutput4mACH1.m_pEdit->setText(QStringLiteral("4.01"));
    page.m_CalibOutput20mACH2.m_pEdit->setText(QStringLiteral("20.02"));
    Only({&page.m_CalibOutput20mACH1, &page.m_CalibOutput4mACH1, &page.m_CalibOutput20mACH2});
    ResetLog();
    EXPECT_FALSE(page.CheckAndSave());
    EXPECT_TRUE(SentIs(L({"31 40=20.01", "91 0=0", "31 36=4.01", "91 0=0"})));
    EXPECT_EQ(page.m_pStatus->text(), Text(4153) + QStringLiteral(" ") +
                                          Text(9586).arg(Text(4057) + QStringLiteral(", ") + Text(4056)));
    g_LocalEntry.typeOfLanguadge.clear();
    EXPECT_EQ(d.Memory().StoredFloat(40), 20.01f);
    EXPECT_EQ(d.Memory().StoredFloat(36), 4.01f);
    EXPECT_EQ(d.Memory().StoredFloat(112), 20.0f);

    // A store that goes unanswered stops Save at its point too, and the point goes back.
    d.ClearSilence();
    d.SilenceAt(91, 0);
    ResetLog();
    EXPECT_FALSE(SaveOnly(page.m_CalibOutput20mACH2, QStringLiteral("20.02")));
    EXPECT_TRUE(SentIs(L({"31 112=20.02", "31 112=20"})));
    EXPECT_EQ(d.Memory().Float(112), 20.0f);
    EXPECT_EQ(d.Memory().StoredFloat(112), 20.0f);
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
}

TEST_F(SorrelCalibration, ReadBacksShowSignedCodesAndCurrents)
{
    auto& d = Open();
    d.SetChannel(0, -1234, 12.3456f, 4.0f);
    d.SetChannel(1, 1234, 20.0f, 19.9996f);
    d.SetChannel(2, 0, 7.5f, 8.25f);
    // The sign byte only means "-" when it is 1.
    d.Memory().SetU8(218, 2);
    page.m_pValueToggle->click();
    page.PollTick();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{220, 217, 224, 218, 228, 219, 244, 248, 252, 268, 272, 276})));
    const std::pair<const CConfigObjProcess*, const char*> shown[] = {
        {&page.m_GetValueADCH1, "-1234"},     {&page.m_GetValueADCH2, "1234"},      {&page.m_GetValueADCH3, "0"},
        {&page.m_GetValueInputCH1, "12.346"}, {&page.m_GetValueInputCH2, "20.000"}, {&page.m_GetValueInputCH3, "7.500"},
        {&page.m_GetValueOutputCH1, "4.000"}, {&page.m_GetValueOutputCH2, "20.000"}, {&page.m_GetValueOutputCH3, "8.250"},
    };
    for (const auto& [value, text] : shown)
        EXPECT_EQ(value->m_pEdit->text(), QString::fromLatin1(text)) << value->m_Key.toStdString();

    // Unticked values are not read.
    Tick(page.m_GetValueADCH1, false);
    Tick(page.m_GetValueADCH2, false);
    Tick(page.m_GetValueADCH3, false);
    Tick(page.m_GetValueInputCH1, false);
    ResetLog();
    page.PollTick();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{248, 252, 268, 272, 276})));

    // Inside an operation a poll tick, a button and Save do nothing.
    ResetLog();
    {
        const PageOperation running;
        page.OnTimer(TIMER_PAGE_POLL);
        Click(page.m_CalibOutput4mACH1);
        page.m_pSave->click();
    }
    page.KillTimer(TIMER_PAGE_POLL);
    EXPECT_TRUE(d.Accesses().empty());
    EXPECT_FALSE(d.Output());
    EXPECT_TRUE(page.m_GetValueInputCH2.IsChecked());

    // A failed read leaves its text and unticks every value: polling stops.
    d.SilenceAt(32, 272);
    page.PollTick();
    EXPECT_EQ(page.m_GetValueOutputCH2.m_pEdit->text(), "20.000");
    for (const CConfigObjProcess* v : page.m_Values.m_Items)
        EXPECT_FALSE(v->IsChecked() || v->m_pEdit->isEnabled()) << v->m_Key.toStdString();
    ResetLog();
    page.PollTick();
    EXPECT_TRUE(d.Accesses().empty());
}
