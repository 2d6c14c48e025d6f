// What a download tells follows what the device confirmed: a commit stores, and a discard
// drops, everything written since the commit or discard before it. The Wend with two outputs
// commits or asks once per output; every other line asks at most once and serves as a control.
// The simulated devices' working and stored images, the written marks item by item, the status
// line and the last box must agree.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "AutomationFixture.h"
#include "automation/StepCodes.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/cavel/CfgCavelDevInfoDlg.h"
#include "lines/cavel/ConfigCavelInputDlg.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"
#include "platform/CodePage.h"
#include "platform/WindowMessages.h"
#include "lines/dorsalo/CfgDorsaloOutputInfoDlgs.h"
#include "lines/nimbo/CfgNimboOutputInfoDlg.h"
#include "lines/wend/ConfigWendOutputInfoDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace download_outcome_test {

// Runs whole downloads against simulated devices and checks that four accounts of each agree: the
// device's memory, the marks on the pages, the status line and the message boxes. A test starts
// the program with a device on its port, uploads, retypes some values, queues box answers or
// silences a write, and then downloads. The helpers work out the expected page lists from the
// tab's own pages, so the expected texts follow the model and the language. The device must exist
// before the upload, and the box record is cleared just before the download so that it holds that
// download's boxes alone.
constexpr std::size_t kImageBytes = 0x400;
using Image = std::vector<std::uint8_t>;

// Reads the same range as Stored, so the two images compare byte for byte: equal images mean no
// written value is waiting for a commit or a discard.
Image Working(devsim::RegisterMapDevice& device) { return device.Memory().Read(0, kImageBytes); }
Image Stored(devsim::RegisterMapDevice& device) { return device.Memory().ReadStored(0, kImageBytes); }

// Brings a test to its starting point: the pages hold the device's values, so a later difference
// comes from what the test retypes. The simulated device must already be listening on kCom, or the
// upload has nothing to answer it.
void StartAndUpload(ShellFixture& shell, const char* model)
{
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    tab.UploadButton()->click();
    // The upload counts as done only with this status; the last box is printed on failure because
    // it is the likeliest place for the cause.
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
}

bool MarkShown(const CConfigObjProcess& item)
{
    // An item may have no mark at all. isHidden() asks about the mark's own state, whereas
    // isVisible() would also be false for a shown mark on a page that is not in front.
    return item.m_pWrittenMark && !item.m_pWrittenMark->isHidden();
}

// The pages that show a written mark, in page order.
std::vector<CMyDlgVP*> MarkedPages(ConfigDlg& tab)
{
    std::vector<CMyDlgVP*> marked;
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (MarkShown(*item)) {
                marked.push_back(page);
                // One shown mark is enough; going on would list the page once per marked item.
                break;
            }
    return marked;
}

// The pages with a ticked item the device holds (one that shows a mark once written).
std::vector<CMyDlgVP*> OnDevice(const std::vector<CMyDlgVP*>& pages)
{
    // Gives the pages a status text should name. A page drops out if it carries an off-device
    // note, or if none of its ticked items has a mark widget; the given order is kept, so the
    // result can be compared directly with MarkedPages.
    std::vector<CMyDlgVP*> kept;
    for (CMyDlgVP* page : pages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (page->OffDeviceNote().isEmpty() && item->m_pWrittenMark && item->IsSelected()) {
                kept.push_back(page);
                break;
            }
    return kept;
}

// Any setting other than "English" takes the Chinese names and punctuation in the helpers below.
bool English() { return g_LocalEntry.typeOfLanguadge == QLatin1String("English"); }

QString Names(const std::vector<CMyDlgVP*>& pages)
{
    QStringList names;
    for (CMyDlgVP* page : pages)
        names << (English() ? page->m_Group.m_NameEn : page->m_Group.m_NameCn);
    // Pages A and B give "A, B" in English and the same with the ideographic comma otherwise; a
    // single page gets no separator.
    return names.join(English() ? QStringLiteral(", ") : QStringLiteral("、"));
}

// Puts whole sentences of the status together: a space between them in English, nothing in
// Chinese.
QString Joined(const QStringList& parts) { return parts.join(English() ? QStringLiteral(" ") : QString()); }

// The result includes the last page itself. It models what the first output's commit or discard
// covers: that output's page and the pages written before it.
std::vector<CMyDlgVP*> PagesUpTo(ConfigDlg& tab, CMyDlgVP* last)
{
    std::vector<CMyDlgVP*> pages;
    for (CMyDlgVP* page : tab.ShownPages()) {
        pages.push_back(page);
        if (page == last)
            break;
    }
    return pages;
}

// ---- Wend-U: two outputs ----

enum class Output2 { Stored, Discarded, WriteSilenced };

// One scenario for the two-output download: the release, language and answers go in, and the fate
// of each output and the boxes shown come out.
struct WendRow
{
    const char* name;
    const char* release;
    const char* language;
    // Taken by the boxes in order, notices included. In UserYesThenNo, Yes goes to the first
    // question 3256, Ok to the notice 3258 and No to the second question; the closing 3260 finds
    // no answer queued.
    std::vector<MbAnswer> answers;
    bool output1Stored;
    // Needs three states, since a silenced write leaves output 2 neither stored nor discarded.
    Output2 output2;
    std::vector<int> boxes;  // string ids; 0: the channel's write failure
};

// Holds no state of its own; each row builds its own shell and device, so nothing stored in one
// row reaches the next.
class WendDownloadOutcome : public ::testing::TestWithParam<WendRow>
{
};

TEST_P(WendDownloadOutcome, ImagesMarksStatusAndLastBoxAgree)
{
    const WendRow& row = GetParam();
    ShellFixture shell(QString::fromLatin1(row.release));
    shell.UseLanguage(row.language);
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    const bool user = QString::fromLatin1(row.release) == QLatin1String("User");
    // The device is locked only in the "User" rows, to match the release the program runs as.
    device.SetUserLocked(user);
    StartAndUpload(shell, "Wend-U ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* output = FindShownPage<ConfigWendOutputInfoDlg>(tab);
    auto* output2 = FindShownPage<ConfigWendOutputInfoDlg2>(tab);
    ASSERT_TRUE(output && output2);
    // The expected lists are the pages up to output 1 plus output 2's page. A page after output2
    // would be in neither list.
    ASSERT_EQ(tab.ShownPages().back(), output2);
    // The two values differ from each other and from the 20.0 held before, so a stored register
    // shows which write reached it.
    RetypeLine(output->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    RetypeLine(output2->m_OutHigh.m_pEdit, QStringLiteral("18.5"));
    if (row.output2 == Output2::WriteSilenced)
        device.SilenceAt(31, devsim::wend::kOut2.outHigh);
    // Drops what the start and upload recorded, so the comparison of box texts at the end sees
    // this download alone.
    shell.boxes.Clear();
    for (MbAnswer answer : row.answers)
        shell.boxes.Answer(answer);
    tab.DownloadButton()->click();

    // The device: output 1 stored or not, output 2's value nowhere but where it was stored.
    namespace w = devsim::wend;
    // An output that was not stored must still hold 20.0. UserNoThenYes expects 20.0 here and 18.5
    // below: the second commit must not carry along the 19.5 that the first No dropped.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(w::kOut1.outHigh), row.output1Stored ? 19.5f : 20.0f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(w::kOut2.outHigh), row.output2 == Output2::Stored ? 18.5f : 20.0f);
    // Holds in each outcome: a commit copies the working values, a discard takes them back, and a
    // silenced write must not have changed them.
    EXPECT_EQ(Working(device), Stored(device)) << "nothing is left unstored in the working registers";

    // The marks: every page a confirmed commit covered, and only those.
    std::vector<CMyDlgVP*> stored, discarded;
    // Output 1's answer decides for these pages together. With WriteSilenced, output 2's page then
    // joins neither list, so the status must not name it.
    const std::vector<CMyDlgVP*> upToOutput1 = PagesUpTo(tab, output);
    (row.output1Stored ? stored : discarded) = upToOutput1;
    if (row.output2 == Output2::Stored)
        stored.push_back(output2);
    else if (row.output2 == Output2::Discarded)
        discarded.push_back(output2);
    std::set<CMyDlgVP*> storedSet(stored.begin(), stored.end());
    for (CMyDlgVP* page : tab.ShownPages()) {
        if (storedSet.count(page))
            continue;
        // Goes item by item, because one stray mark on a page that was not stored would already
        // tell the user something false.
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            EXPECT_FALSE(MarkShown(*item)) << page->m_Group.m_NameEn.toStdString() << " " << item->m_Key.toStdString();
    }
    EXPECT_EQ(MarkShown(output->m_OutHigh), row.output1Stored);
    EXPECT_EQ(MarkShown(output2->m_OutHigh), row.output2 == Output2::Stored);
    // The status names the pages of each part that had an item to write on the device.
    QStringList status;
    // The parts come in a fixed order: write failure, stored pages, discarded pages, closing
    // sentence. UserNoThenYes gives 9650 with output 2's page, 9651 with the pages up to output 1,
    // then 9240; a silenced row gives 3104 and 9650 alone.
    if (row.output2 == Output2::WriteSilenced)
        status << LoadLangString(3104);
    if (!stored.empty())
        status << LoadLangString(9650).arg(Names(OnDevice(stored)));
    if (!discarded.empty())
        status << LoadLangString(9651).arg(Names(OnDevice(discarded)));
    if (row.output2 != Output2::WriteSilenced)
        status << LoadLangString(9240);
    // Compared as std::string so that a mismatch prints as readable text.
    EXPECT_EQ(tab.StatusLine()->text().toStdString(), Joined(status).toStdString());
    // The vectors must match in page order too, which works because output 2's page was appended
    // last and is the last page shown.
    EXPECT_EQ(MarkedPages(tab), OnDevice(stored));

    // The boxes, the last one beneath the status.
    std::vector<QString> boxes;
    // An id of 0 takes the recorded text of the last box, so for the channel's failure the number
    // of boxes and its place are checked, not its wording.
    for (int id : row.boxes)
        boxes.push_back(id == 0 ? shell.boxes.Last().text : LoadLangString(id));
    EXPECT_EQ(shell.boxes.Texts(), boxes);
}

// The "Test" rows show 3256 once at most, as output 1 is committed there without a question; the
// "User" rows are asked for each output. In UserYesOutput2Silenced the write fails before output
// 2's question, so one Yes is enough.
INSTANTIATE_TEST_SUITE_P(
    Rows, WendDownloadOutcome,
    ::testing::Values(
        WendRow{"TestNo", "Test", "Chinese", {MbAnswer::No}, true, Output2::Discarded, {3256, 3260}},
        WendRow{"TestNoEnglish", "Test", "English", {MbAnswer::No}, true, Output2::Discarded, {3256, 3260}},
        WendRow{"UserYesThenNo", "User", "English", {MbAnswer::Yes, MbAnswer::Ok, MbAnswer::No}, true,
                Output2::Discarded, {3256, 3258, 3256, 3260}},
        WendRow{"UserNoThenYes", "User", "English", {MbAnswer::No, MbAnswer::Ok, MbAnswer::Yes}, false,
                Output2::Stored, {3256, 3260, 3256, 3258}},
        WendRow{"TestYesOutput2Silenced", "Test", "English", {}, true, Output2::WriteSilenced, {0}},
        WendRow{"UserYesOutput2Silenced", "User", "Chinese", {MbAnswer::Yes}, true, Output2::WriteSilenced,
                {3256, 3258, 0}}),
    [](const ::testing::TestParamInfo<WendRow>& info) { return std::string(info.param.name); });

// ---- The other lines: one question ----

struct ControlRow
{
    const char* name;
    const char* model;
    // A factory rather than a device, because the table is built before any test has a ports
    // folder to give it.
    std::function<std::unique_ptr<devsim::RegisterMapDevice>(const QString&)> device;
    // Looks the item up when called, since the pages exist only after the model has been started.
    std::function<CConfigObjProcess*(ConfigDlg&)> outHigh;
    MbAnswer answer;
};

template <class Device>
std::unique_ptr<devsim::RegisterMapDevice> Make(const QString& folder)
{
    return std::make_unique<Device>(folder, kCom);
}

// Gives null when the model does not show the page; the test asserts on that before it touches the
// item.
template <class Page>
CConfigObjProcess* OutHighOf(ConfigDlg& tab)
{
    Page* page = FindShownPage<Page>(tab);
    return page ? &page->m_OutHigh : nullptr;
}

// The control for the two-output case: with a single question, the answer decides for the whole
// download and no mixed outcome is possible.
class OneQuestionDownload : public ::testing::TestWithParam<ControlRow>
{
};

TEST_P(OneQuestionDownload, AllStoredOrAllDiscarded)
{
    const ControlRow& row = GetParam();
    ShellFixture shell(QStringLiteral("User"));
    std::unique_ptr<devsim::RegisterMapDevice> device = row.device(shell.installation.PortsFolder());
    StartAndUpload(shell, row.model);
    ConfigDlg& tab = shell.Dlg().Config();
    CConfigObjProcess* outHigh = row.outHigh(tab);
    ASSERT_NE(outHigh, nullptr);
    RetypeLine(outHigh->m_pEdit, QStringLiteral("19.5"));
    // Must be taken before the click: it is the image that a No has to leave untouched.
    const Image storedBefore = Stored(*device);
    shell.boxes.Clear();
    shell.boxes.Answer(row.answer);
    tab.DownloadButton()->click();

    const bool yes = row.answer == MbAnswer::Yes;
    // Exactly two boxes are allowed: the question, then the notice that fits the answer.
    EXPECT_EQ(shell.boxes.Texts(), (std::vector<QString>{LoadLangString(3256), LoadLangString(yes ? 3258 : 3260)}));
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(yes ? 3106 : 9542));
    EXPECT_EQ(Working(*device), Stored(*device));
    // After a Yes the stored image must have changed; after a No it must be the old one. With the
    // equality above, a No thus also proves that the working registers went back.
    EXPECT_EQ(Stored(*device) == storedBefore, !yes);
    EXPECT_EQ(MarkShown(*outHigh), yes);
    // A Yes marks each page with something to write on the device, not just the retyped one; a No
    // leaves no mark anywhere.
    EXPECT_EQ(MarkedPages(tab), yes ? OnDevice(tab.ShownPages()) : std::vector<CMyDlgVP*>{});
}

// Each model runs once with Yes and once with No. "Wend-R " uses the same simulated device class
// as the two-output tests, so the difference there lies in the number of outputs.
INSTANTIATE_TEST_SUITE_P(
    Lines, OneQuestionDownload,
    ::testing::Values(
        ControlRow{"BrennikYes", "Brennik-R", Make<devsim::BrennikDevice>, OutHighOf<CfgBrennikOutputInfoDlg>,
                   MbAnswer::Yes},
        ControlRow{"BrennikNo", "Brennik-R", Make<devsim::BrennikDevice>, OutHighOf<CfgBrennikOutputInfoDlg>,
                   MbAnswer::No},
        ControlRow{"DorsaloYes", "Dorsalo-R", Make<devsim::DorsaloDevice>, OutHighOf<CfgDorsaloOutputInfoCH1Dlg>,
                   MbAnswer::Yes},
        ControlRow{"DorsaloNo", "Dorsalo-R", Make<devsim::DorsaloDevice>, OutHighOf<CfgDorsaloOutputInfoCH1Dlg>,
                   MbAnswer::No},
        ControlRow{"NimboYes", "Nimbo-R", Make<devsim::NimboDevice>, OutHighOf<CfgNimboOutputInfoDlg>, MbAnswer::Yes},
        ControlRow{"NimboNo", "Nimbo-R", Make<devsim::NimboDevice>, OutHighOf<CfgNimboOutputInfoDlg>, MbAnswer::No},
        ControlRow{"WendOneOutputYes", "Wend-R ", Make<devsim::WendDevice>, OutHighOf<ConfigWendOutputInfoDlg>,
                   MbAnswer::Yes},
        ControlRow{"WendOneOutputNo", "Wend-R ", Make<devsim::WendDevice>, OutHighOf<ConfigWendOutputInfoDlg>,
                   MbAnswer::No}),
    [](const ::testing::TestParamInfo<ControlRow>& info) { return std::string(info.param.name); });

// ---- Wend-U by a flow step and a remote command ----

// The same download of every page by a flow step and by a remote command, output 2's commit
// question answered No (at the keyboard, or by nobody): not done on either path, the status
// names what was stored and what discarded, and nothing goes back (output 1 stays stored).
class WendDiscardByStep : public ::testing::TestWithParam<bool>
{
};

TEST_P(WendDiscardByStep, NotDoneAndNothingPutBack)
{
    const bool remote = GetParam();
    SleepShortened fast;
    // In the "Test" release output 1 is committed without a question, so the only question of this
    // download is output 2's.
    AutomationFixture f(QStringLiteral("Test"));
    devsim::WendDevice device(f.shell.installation.PortsFolder(), kCom);
    StartAndUpload(f.shell, "Wend-U ");
    ConfigDlg& tab = f.Dlg().Config();
    auto* output = FindShownPage<ConfigWendOutputInfoDlg>(tab);
    auto* output2 = FindShownPage<ConfigWendOutputInfoDlg2>(tab);
    ASSERT_TRUE(output && output2);
    RetypeLine(output->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    RetypeLine(output2->m_OutHigh.m_pEdit, QStringLiteral("18.5"));
    int code = 0;
    f.shell.boxes.Clear();
    // No answer is queued on the remote path, yet the outcome must be the same as for the No
    // queued on the other one.
    if (remote) {
        f.EnableRemote();
        const auto reply = f.Command(StepXml({{"region", "Config"},
                                              {"actionCommand", "DownloadFromScreen"},
                                              {"targetObject", "AllObject"}}));
        ASSERT_TRUE(reply);
        code = ReplyField(*reply, "statusCode").toInt();
    } else {
        f.shell.boxes.Answer(MbAnswer::No);
        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromScreen", "AllObject")};
        // Cleared first, so that a result left from earlier cannot pass for this step's.
        f.Dlg().Assistant().m_StepResult = 0;
        // SendMessage returns after the message has been handled, so the step's result can be read
        // on the next line.
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        code = f.Dlg().Assistant().m_StepResult;
    }
    // A download stored in part still counts as failed for the caller, although output 1 keeps its
    // new value.
    EXPECT_EQ(code, STEP_DOWNLOAD_FAILED);
    namespace w = devsim::wend;
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(w::kOut1.outHigh), 19.5f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(w::kOut2.outHigh), 20.0f);
    EXPECT_EQ(Working(device), Stored(device));
    const QString status = tab.StatusLine()->text();
    // The failure text 3104 belongs to a write that went wrong. Here the writes were answered, so
    // the status must not open with it even though the step code reports failure.
    EXPECT_FALSE(status.startsWith(LoadLangString(3104))) << status.toStdString();
    EXPECT_TRUE(status.contains(LoadLangString(9650).arg(Names(OnDevice(PagesUpTo(tab, output)))))) << status.toStdString();
    EXPECT_TRUE(status.contains(LoadLangString(9651).arg(Names(OnDevice({output2}))))) << status.toStdString();
    EXPECT_TRUE(MarkShown(output->m_OutHigh));
    EXPECT_FALSE(MarkShown(output2->m_OutHigh));
    // The discard acts on the device, not on the page: the edit keeps 18.5, shown with three
    // places.
    EXPECT_EQ(output2->m_OutHigh.m_pEdit->text(), QStringLiteral("18.500")) << "the pages keep the value sent";
}

INSTANTIATE_TEST_SUITE_P(Paths, WendDiscardByStep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Remote" : "FlowStep"; });

// ---- Cavel: each item commits with its write ----

// Unit and both offsets changed, one item's write silenced in turn: the status names the items
// stored before it, with the page as stored in part, and the device's stored image has exactly
// those.
struct CavelRow
{
    const char* name;
    const char* language;
    // Also the number of items expected to be stored, since the items before the silenced one
    // commit with their own writes: 2 means the unit and the first sensor.
    int silenced;  // the input page's item, in page order; 5: none
};

class CavelItemCommits : public ::testing::TestWithParam<CavelRow>
{
};

TEST_P(CavelItemCommits, StatusNamesTheItemsStored)
{
    const CavelRow& row = GetParam();
    ShellFixture shell(QStringLiteral("User"));
    shell.UseLanguage(row.language);
    devsim::CavelDevice device(shell.installation.PortsFolder(), kCom);
    StartAndUpload(shell, "Cavel-2 ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* info = FindShownPage<CfgCavelDevInfoDlg>(tab);
    auto* input = FindShownPage<ConfigCavelInputDlg>(tab);
    ASSERT_TRUE(info && input);
    const Image before = Stored(device);
    const int unit = input->m_PvUnit.m_pCombo->currentIndex();
    // An empty combo selection has index -1, which would make the step to the next entry
    // meaningless.
    ASSERT_GE(unit, 0);
    // Moves to the next entry and wraps at the end, so with three entries index 2 becomes 0. The
    // unit then differs from the uploaded one without the test knowing which it was.
    input->m_PvUnit.m_pCombo->setCurrentIndex((unit + 1) % input->m_PvUnit.m_pCombo->count());
    RetypeLine(input->m_TemOffsetCH1.m_pEdit, QStringLiteral("1.5"));
    RetypeLine(input->m_TemOffsetCH2.m_pEdit, QStringLiteral("2.5"));
    // The order must match that of the writes table below, because the row's number indexes both.
    // The two sensor items are not changed, but they are written all the same and can be silenced.
    const std::vector<CConfigObjProcess*> items = {&input->m_PvUnit, &input->m_CH1Graduation, &input->m_TemOffsetCH1,
                                                   &input->m_CH2Graduation, &input->m_TemOffsetCH2};
    namespace c = devsim::cavel;
    const std::pair<std::uint8_t, unsigned> writes[] = {
        {11, c::PvUnit}, {21, c::SensorCodeCH1}, {31, c::TemOffsetCH1}, {21, c::SensorCodeCH2}, {31, c::TemOffsetCH2}};
    // The value 5 is past the end of the table and means that no write is silenced.
    if (row.silenced < 5)
        device.SilenceAt(writes[row.silenced].first, writes[row.silenced].second);
    shell.boxes.Clear();
    tab.DownloadButton()->click();

    // The device: what came before the silenced item is stored, the rest as it was.
    const int k = row.silenced;
    // The new unit's code is not known here, so the byte is only compared with the one before the
    // download.
    EXPECT_EQ(device.Memory().ReadStored(c::PvUnit, 1) != std::vector<std::uint8_t>(before.begin() + c::PvUnit, before.begin() + c::PvUnit + 1),
              k > 0);
    // The first offset is item 2, so it is stored when the silenced item is 3 or later, or none.
    // The second offset, item 4, needs k to be 5.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(c::TemOffsetCH1), k > 2 ? 1.5f : 0.0f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(c::TemOffsetCH2), k > 4 ? 2.5f : 0.0f);
    EXPECT_EQ(Working(device), Stored(device));
    // The marks cover the sensor items as well, whose registers are not checked above.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MarkShown(*items[static_cast<std::size_t>(i)]), i < k) << i;

    const QString comma = English() ? QStringLiteral(", ") : QStringLiteral("\u3001");
    QString expected;
    if (k == 5) {
        expected = LoadLangString(3106);
    } else if (k == 0) {
        // With the very first item silenced, the failure text stands alone and names no page.
        expected = LoadLangString(3104);
    } else {
        QStringList names;
        for (int i = 0; i < k; ++i) {
            QString caption = items[static_cast<std::size_t>(i)]->m_Caption.trimmed();
            // Captions may end in an ASCII or a full-width colon, which the status leaves out. A
            // caption such as "Offset :" becomes "Offset", the second trim taking the space before
            // the colon.
            while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A)))
                caption.chop(1);
            names << caption.trimmed();
        }
        // The device page is named whole, the input page through 9720 with its stored items. For k
        // = 2 these are the unit and the first sensor.
        const QString pages = Names({info}) + comma + LoadLangString(9720).arg(Names({input}), names.join(comma));
        expected = Joined({LoadLangString(3104), LoadLangString(9650).arg(pages)});
    }
    EXPECT_EQ(tab.StatusLine()->text().toStdString(), expected.toStdString());
}

// Silences each of the five positions in turn, then none. Position 4, which has the longest item
// list, runs in both languages to check both separators.
INSTANTIATE_TEST_SUITE_P(
    Rows, CavelItemCommits,
    ::testing::Values(CavelRow{"UnitSilenced", "Chinese", 0}, CavelRow{"CH1SensorSilenced", "Chinese", 1},
                      CavelRow{"CH1OffsetSilenced", "English", 2}, CavelRow{"CH2SensorSilenced", "English", 3},
                      CavelRow{"CH2OffsetSilenced", "Chinese", 4}, CavelRow{"CH2OffsetSilencedEnglish", "English", 4},
                      CavelRow{"NoneSilenced", "Chinese", 5}),
    [](const ::testing::TestParamInfo<CavelRow>& info) { return std::string(info.param.name); });

}  // namespace download_outcome_test

namespace download_outcome_test {

// ---- Nimbo: a commit answered only after the codes ----

// Factory and Test send the codes and a commit, then the commit item's own: a device that
// answers a commit only right after the codes stores everything at the first and leaves the
// second unanswered. The download fails, but nothing had to go back: the status names every
// page as stored and the box says the values were stored, not restored.
class NimboCommitAfterCodes : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NimboCommitAfterCodes, StatusNamesTheStoredPagesAndTheBoxSaysNothingWentBack)
{
    ShellFixture shell(QString::fromLatin1(GetParam()));
    devsim::NimboDevice device(shell.installation.PortsFolder(), kCom);
    // Set before the upload and left on, so the download's first commit, right after the codes, is
    // answered and the second is not.
    device.SetCommitNeedsCodes(true);
    StartAndUpload(shell, "Nimbo-R ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* output = FindShownPage<CfgNimboOutputInfoDlg>(tab);
    ASSERT_NE(output, nullptr);
    RetypeLine(output->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    shell.boxes.Clear();
    tab.DownloadButton()->click();

    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::nimbo::OutHigh), 19.5f);
    EXPECT_EQ(Working(device), Stored(device));
    const QString status = tab.StatusLine()->text();
    // The status has to say both things: the download failed, and yet the pages were stored.
    EXPECT_TRUE(status.startsWith(LoadLangString(3104))) << status.toStdString();
    EXPECT_TRUE(status.contains(LoadLangString(9650).arg(Names(OnDevice(tab.ShownPages()))))) << status.toStdString();
    const std::vector<QString> boxes = shell.boxes.Texts();
    // The boxes are joined so that the searches below do not depend on how many there were or on
    // their order.
    const QString texts = QStringList(boxes.begin(), boxes.end()).join(QLatin1Char('\n'));
    EXPECT_FALSE(texts.contains(LoadLangString(9510))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(LoadLangString(9723))) << texts.toStdString();
    // Had the program restored the old values after the failure, the edit would no longer show the
    // value just sent.
    EXPECT_EQ(output->m_OutHigh.m_pEdit->text(), QStringLiteral("19.500")) << "nothing went back";
}

INSTANTIATE_TEST_SUITE_P(Releases, NimboCommitAfterCodes, ::testing::Values("Factory", "Test"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace download_outcome_test
