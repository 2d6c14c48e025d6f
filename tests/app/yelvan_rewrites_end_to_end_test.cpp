// Yelvan shows what it will write: a check that rewrites a value (whole degrees, one decimal)
// shows the rewrite in the edit and the tree at once, a Save keeps it, and the device gets its
// raw, whether the value was typed, pasted, opened from a file or sent by a remote command.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/ParamFileRecord.h"
#include "devsim/YelvanDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "platform/Files.h"
#include "tabs/ConfigDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace yelvan_rewrites {

struct Row
{
    const char* key;
    const char* text;  // put in
    const char* shown;  // after the check
    unsigned reg;
    int raw;
    const char* written = nullptr;  // shown after the download, when not the check's text
};

struct Model
{
    const char* name;
    const char* prefix;
    bool typed;  // the key filter lets decimals in (else they are pasted, or put as a file does)
    std::vector<Row> rows;
};

// The clamp currents, one decimal on every line.
const std::vector<Row> kClamps = {{"OutMax", "20.25", "20.3", 396, 20300},
                                  {"OutMin", "3.04", "3.0", 394, 3000},
                                  {"OutBreak", "3.85", "3.9", 326, 3900},
                                  {"OutShort", "4.35", "4.4", 342, 4400}};
// A current line's alarm points and dead bands, one decimal.
const std::vector<Row> kCurrentPoints = {{"AlarmHigh", "20.25", "20.3", 282, 20300},
                                         {"AlarmLow", "4.35", "4.4", 280, 4400},
                                         {"DeadHigh", "1.25", "1.3", 400, 1300},
                                         {"DeadLow", "3.85", "3.9", 398, 3900}};

std::vector<Row> Join(std::vector<Row> rows, std::initializer_list<const std::vector<Row>*> more)
{
    for (const std::vector<Row>* part : more)
        rows.insert(rows.end(), part->begin(), part->end());
    return rows;
}

const Model kModels[] = {
    {"YelvanA", "Yelvan-A ", true,
     Join({{"TemOffset", "0.25", "0.3", 332, 300},
           // A current line's range is not rewritten; the device's µA then show with one decimal.
           {"TemUpper", "20.25", "20.25", 286, 20250, "20.3"},
           {"TemLower", "4.35", "4.35", 284, 4350, "4.4"}},
          {&kCurrentPoints, &kClamps})},
    {"YelvanC", "Yelvan-C ", true, Join({{"TemOffset", "-0.25", "-0.3", 332, 32768 + 300}}, {&kCurrentPoints, &kClamps})},
    {"YelvanR", "Yelvan-R ", false,
     // The offset is not rewritten: converted at 1/256 degree, then shown with one decimal.
     Join({{"TemOffset", "1.25", "1.25", 332, 320, "1.3"},
           {"TemUpper", "99.5", "99", 286, 399},
           {"TemLower", "20.25", "20", 284, 320},
           {"AlarmHigh", "99.5", "99", 282, 3990},
           {"AlarmLow", "20.25", "20", 280, 3200},
           {"DeadHigh", "3.85", "3", 400, 768},
           {"DeadLow", "1.25", "1", 398, 256}},
          {&kClamps})},
};

CConfigObjProcess* FindItem(ConfigDlg& tab, const QString& key)
{
    for (CMyDlgVP* page : tab.ShownPages())
        if (CConfigObjProcess* item = page->m_Group.Find(key))
            return item;
    return nullptr;
}

void Paste(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

bool Click(ShellFixture& shell, QPushButton* button, int statusId)
{
    button->click();
    return shell.Dlg().Config().StatusLine()->text() == LoadLangString(statusId);
}

class YelvanRewrite : public ::testing::TestWithParam<Model>
{
protected:
    void Start()
    {
        device.SetAuthorisation(195, 60, true);
        const bool current = std::string(GetParam().prefix) != "Yelvan-R ";
        device.SetU16(272, current ? 0 : 8);  // 4~20 mA, or Pt100 -200~850
        device.SetU16(334, 10);                // damping
        ASSERT_TRUE(f.shell.Start());
        ASSERT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(GetParam().prefix)));
        ASSERT_TRUE(f.shell.SelectPort(kCom));
        f.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
        ASSERT_TRUE(Click(f.shell, Tab().UploadButton(), 3102)) << f.shell.boxes.Last().text.toStdString();
    }
    ConfigDlg& Tab() { return f.Dlg().Config(); }
    CConfigObjProcess& Item(const char* key)
    {
        CConfigObjProcess* item = FindItem(Tab(), QString::fromLatin1(key));
        EXPECT_NE(item, nullptr) << key;
        return *item;
    }
    // The edits and tree lines show the rewrites, and the device holds their raws.
    void ExpectShownAndHeld()
    {
        for (const Row& row : GetParam().rows) {
            SCOPED_TRACE(row.key);
            CConfigObjProcess& item = Item(row.key);
            const QString shown = QString::fromLatin1(row.written ? row.written : row.shown);
            EXPECT_EQ(item.m_pEdit->text().toStdString(), shown.toStdString());
            EXPECT_EQ(item.m_TreeItem->text(0).toStdString(),
                      TreeLineText(item.m_Caption, shown + item.UnitText()).toStdString());
            EXPECT_EQ(device.Memory().StoredU16(row.reg), row.raw);
        }
    }
    void Scramble()
    {
        for (const Row& row : GetParam().rows)
            device.SetU16(row.reg, 12345);
    }

    SleepShortened fast;
    AutomationFixture f;
    devsim::YelvanDevice device{f.shell.installation.PortsFolder(), kCom};
};

TEST_P(YelvanRewrite, TypedShowsSavesAndWritesTheRewrite)
{
    Start();
    if (HasFatalFailure())
        return;
    f.Dlg().show();
    for (const Row& row : GetParam().rows) {
        QLineEdit* edit = Item(row.key).m_pEdit;
        const QString text = QString::fromLatin1(row.text);
        if (GetParam().typed)
            RetypeLine(edit, text);
        else
            Paste(edit, text);
        if (edit->text() != text) {
            // A whole-number edit takes no decimal by key or paste; a file's text still gets there.
            ASSERT_EQ(Item(row.key).m_FilterKind, kFilterSignedInteger) << row.key;
            edit->setText(text);
        }
        ASSERT_EQ(edit->text(), text);
    }
    // Save checks each value: the page shows at once what the file keeps.
    const QString path = f.shell.installation.Path(QStringLiteral("rewrites.xml"));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    ASSERT_TRUE(Click(f.shell, Tab().SaveButton(), 3108)) << f.shell.boxes.Last().text.toStdString();
    SetFileDialogHandler(previous);
    ParamFileRecord saved;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, saved));
    std::map<QString, QString> file;
    for (const ParamPair& pair : saved.params)
        file[pair.key] = pair.value;
    for (const Row& row : GetParam().rows) {
        EXPECT_EQ(file[QString::fromLatin1(row.key)], QString::fromLatin1(row.shown)) << row.key;
        EXPECT_EQ(Item(row.key).m_pEdit->text(), QString::fromLatin1(row.shown)) << row.key;
    }
    ASSERT_TRUE(Click(f.shell, Tab().DownloadButton(), 3106)) << f.shell.boxes.Last().text.toStdString();
    ExpectShownAndHeld();
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
}

TEST_P(YelvanRewrite, FromAFileAndFromRemoteCommandsTheRewriteIsWhatGoesOut)
{
    Start();
    if (HasFatalFailure())
        return;
    ParamFileRecord record;
    record.modelName = g_Selection.modelName;
    for (const Row& row : GetParam().rows)
        record.params.push_back({QString::fromLatin1(row.key), QString::fromLatin1(row.text)});
    const QString path = f.shell.installation.Path(QStringLiteral("typed.xml"));
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    Tab().OpenButton()->click();
    SetFileDialogHandler(previous);
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    Scramble();
    ASSERT_TRUE(Click(f.shell, Tab().DownloadButton(), 3106)) << f.shell.boxes.Last().text.toStdString();
    ExpectShownAndHeld();

    // One value at a time from the control system: the others stand as written.
    Scramble();
    f.EnableRemote();
    for (const Row& row : GetParam().rows) {
        SCOPED_TRACE(row.key);
        const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                              {"targetObject", row.key}, {"valueRecv", row.text}}));
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "statusCode").toInt(), STEP_OK_DATA) << *reply;
    }
    ExpectShownAndHeld();
}

INSTANTIATE_TEST_SUITE_P(Models, YelvanRewrite, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.name); });

// What an upload shows goes back as itself through a file: the offset 384 is 1.5 degrees.
TEST(YelvanRoundTrip, UploadSaveOpenDownloadWritesBackEveryRaw)
{
    SleepShortened fast;
    AutomationFixture f;
    devsim::YelvanDevice device(f.shell.installation.PortsFolder(), kCom);
    device.SetAuthorisation(195, 60, true);
    device.SetU16(272, 8);     // Pt100 -200~850
    device.SetU16(286, 450);   // upper 150
    device.SetU16(284, 300);   // lower 0
    device.SetU16(282, 3600);  // alarm high 60
    device.SetU16(280, 3100);  // alarm low 10
    device.SetU16(400, 512);   // dead bands 2
    device.SetU16(398, 256);
    device.SetU16(332, 384);   // offset 1.5
    device.SetU16(396, 20500);
    device.SetU16(394, 3800);
    device.SetU16(326, 3600);
    device.SetU16(342, 3700);
    device.SetU16(334, 10);
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(SelectModelByName(f.shell, QStringLiteral("Yelvan-R ")));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ConfigDlg& tab = f.Dlg().Config();
    ASSERT_TRUE(Click(f.shell, tab.UploadButton(), 3102)) << f.shell.boxes.Last().text.toStdString();
    CConfigObjProcess* offset = FindItem(tab, QStringLiteral("TemOffset"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->m_pEdit->text(), "1.5");
    const unsigned words[] = {272, 286, 284, 282, 280, 400, 398, 332, 396, 394, 326, 342, 334};
    std::vector<int> held;
    for (unsigned reg : words)
        held.push_back(device.U16(reg));

    const QString path = f.shell.installation.Path(QStringLiteral("round.xml"));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    ASSERT_TRUE(Click(f.shell, tab.SaveButton(), 3108)) << f.shell.boxes.Last().text.toStdString();
    tab.OpenButton()->click();
    SetFileDialogHandler(previous);
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(offset->m_pEdit->text(), "1.5");
    ASSERT_TRUE(Click(f.shell, tab.DownloadButton(), 3106)) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredU16(332), 384);
    EXPECT_EQ(offset->m_pEdit->text(), "1.5");
    // Every word the upload read is written back as it was.
    std::vector<int> after;
    for (unsigned reg : words)
        after.push_back(device.Memory().StoredU16(reg));
    EXPECT_EQ(after, held);
}

}  // namespace yelvan_rewrites
