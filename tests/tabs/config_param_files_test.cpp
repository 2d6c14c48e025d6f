// The configuration tab's parameter files: save and open round trips through real files,
// the model check, applying rules, and the default parameters of each branch.
#include "support/TestTexts.h"
#include "StandInPages.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "tabs/ConfigDlg.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/LanguageModule.h"
#include "platform/QuotedText.h"
#include "support/FileSizeLimit.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstallation.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Id = ConfigPageId;

class ParamFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Install.IsValid());
        ASSERT_TRUE(English().IsLoaded());
        SetResourceModule(&English());
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
        g_FrameInfo.Release = QStringLiteral("Factory");
        // A fresh record keeps input types, voltage flags and sensors set by one test out of the
        // next.
        g_Selection = SelectionRecord{};
        // WriteParamFile uses the same name by default, so its files pass the model check unless a
        // test names another model.
        g_Selection.modelName = QStringLiteral("Ostra-T");
        // These three keys select the three Ostra pages. The Pelko page that MakeTab also adds
        // stays out until a test changes them.
        g_Selection.version.typeDlgDevInfo = QStringLiteral("DevInfo_Ostra_Qarv");
        g_Selection.version.typeDlgInput = QStringLiteral("Input_Ostra_Qarv");
        g_Selection.version.typeDlgOutput = QStringLiteral("Output_Ostra_Qarv");
        g_Selection.version.SOstraQarv.solutionMCU = QStringLiteral("C8051F350");
        ConfigDlg::s_AllSelected = true;
        m_SavedGraduations = g_GradOstraQarv;
        // Stands in for the file dialog: each request is recorded and m_NextFile comes back as the
        // choice, an empty one meaning Cancel. The handler captures this fixture, so it must not
        // stay installed after the test.
        m_PreviousDialog = SetFileDialogHandler([this](QWidget*, const FileDialogRequest& r) {
            m_Requests.push_back(r);
            return m_NextFile;
        });
    }
    void TearDown() override
    {
        // The tab goes first, while the handler and the resource module it was built with are
        // still in place. The pointers in m_Pages are dead from here on.
        m_Tab.reset();
        SetFileDialogHandler(m_PreviousDialog);
        SetResourceModule(nullptr);
        // Other tests of this program read the sample's graduations.
        g_GradOstraQarv = m_SavedGraduations;
    }

    // Keys that are no XML element names travel too ("Slave Address", "485Baud").
    void MakeTab()
    {
        m_Tab = std::make_unique<ConfigDlg>(nullptr, [this](ConfigPageSet& set) {
            Add(set, Id::ConfigOstraDevInfoDlg, "Device", {{"DevType"}, {"DevID"}});
            Add(set, Id::ConfigOstraInputDlg, "Input",
                {{"Graduation"}, {"TemUpper"}, {"Slave Address"}});
            Add(set, Id::ConfigOstraOutputDlg, "Output",
                {{"485Baud"}, {"OutHigh"}, {"DownloadConfirm", true}});
            // Shares the key DevID with the Ostra device page. Under the keys of SetUp it isn't
            // selected, which is why a saved file lists DevID once.
            Add(set, Id::ConfigDevInfoDlg, "Pelko", {{"DevID"}});
        });
        ASSERT_TRUE(m_Tab->Create(nullptr));
        m_Tab->show();
        ASSERT_TRUE(m_Tab->BuildPages());
    }

    // The set takes ownership of the page, while m_Pages keeps a plain pointer for the tests to
    // reach its items. A second MakeTab in the same test overwrites the pointers with those of the
    // new pages.
    void Add(ConfigPageSet& set, Id id, const char* name, std::vector<ItemSpec> items)
    {
        auto page = std::make_unique<StandInPage>(m_Device, QString::fromLatin1(name),
                                                  QString::fromLatin1(name), std::move(items));
        // Taken before the move below, after which the local pointer is empty.
        m_Pages[id] = page.get();
        set.Set(id, std::move(page));
    }

    // Gives the fake device its values and reads them into the pages the way the tab does. A
    // failed assertion here leaves the helper, not the calling test.
    void Upload(QMap<QString, QString> values)
    {
        m_Device.values = std::move(values);
        ASSERT_TRUE(m_Tab->UploadAllPages());
        // Cleared last, so that an empty log later on proves that the action under test left the
        // device alone.
        m_Device.log.clear();
    }

    // Value reads what the item holds and Shown what its edit field displays; applying a file has
    // to change both. An id that MakeTab never added makes at() throw.
    QString Value(Id id, const QString& key) { return m_Pages.at(id)->Item(key)->m_Value; }
    QString Shown(Id id, const QString& key) { return m_Pages.at(id)->Item(key)->m_pEdit->text(); }

    // Body and model go in as raw bytes without escaping, so the caller supplies valid XML, or
    // broken XML on purpose. The declaration says GB2312: text beyond ASCII has to arrive in that
    // encoding, as the Chinese model name does through ToAnsi.
    QString WriteParamFile(const char* name, const QByteArray& body,
                           const char* model = "Ostra-T")
    {
        const QString relative = QStringLiteral("files/") + QString::fromLatin1(name);
        m_Install.WriteFile(relative, QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                                                 "<Model Model=\"")
                                          + model + "\">" + body + "</Model>\n");
        return m_Install.Path(relative);
    }

    // Members are destroyed in reverse order, so the folder and the fake device declared above
    // m_Tab outlive the tab and its pages.
    TempInstallation m_Install;
    MessageBoxRecorder m_Boxes;
    FakeDevice m_Device;
    std::map<Id, StandInPage*> m_Pages;
    std::unique_ptr<ConfigDlg> m_Tab;
    FileDialogHandler m_PreviousDialog;
    decltype(g_GradOstraQarv) m_SavedGraduations;
    // Grows through the whole test and is never cleared, so later checks look at back(), and the
    // defaults test can require it to stay empty.
    std::vector<FileDialogRequest> m_Requests;
    QString m_NextFile;
};

// OutHigh carries <, > and & to prove that values are escaped in the file, and DownloadConfirm is
// empty to prove that an empty value is kept.
const QMap<QString, QString> kDeviceValues = {
    {"DevType", "RTD"},         {"DevID", "17"},  {"Graduation", "Pt100"}, {"TemUpper", "100"},
    {"Slave Address", "3"},     {"485Baud", "9600"}, {"OutHigh", "20 <mA> & more"},
    {"DownloadConfirm", ""}};

TEST_F(ParamFilesTest, SaveAndOpenRoundTripEveryItem)
{
    MakeTab();
    Upload(kDeviceValues);
    // Unticked items are saved all the same, with the value they show.
    m_Pages[Id::ConfigOstraInputDlg]->Item(QStringLiteral("TemUpper"))->m_pSelectBox->setChecked(false);
    // Differs from the 100 that was uploaded, so a save that took the device's value instead of
    // the shown text would fail below.
    m_Pages[Id::ConfigOstraInputDlg]->Item(QStringLiteral("TemUpper"))->m_pEdit->setText(QStringLiteral("320"));

    m_NextFile = m_Install.Path(QStringLiteral("saved.xml"));
    m_Tab->OnBnClickedSave();
    ASSERT_EQ(m_Requests.size(), 1u);
    EXPECT_TRUE(m_Requests[0].save);
    // The suggested name is the model name with "Config.xml" appended: Ostra-T gives
    // Ostra-TConfig.xml.
    EXPECT_EQ(m_Requests[0].defaultName, "Ostra-TConfig.xml");
    EXPECT_EQ(m_Requests[0].filter, "Xml Files (*.xml)");
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3108));
    EXPECT_EQ(m_Tab->Progress()->value(), m_Tab->Progress()->maximum());
    EXPECT_TRUE(m_Tab->SaveButton()->isEnabled());
    EXPECT_TRUE(m_Device.log.isEmpty());

    ParamFileRecord saved;
    ASSERT_TRUE(CConfigXml::LoadParamFile(m_NextFile, saved));
    EXPECT_EQ(saved.modelName, "Ostra-T");
    QStringList keys;
    for (const ParamPair& pair : saved.params)
        keys << pair.key;
    // Pages in slot order and items in page order: two from the device page, three from the input
    // page, three from the output page.
    EXPECT_EQ(keys, QStringList({"DevType", "DevID", "Graduation", "TemUpper", "Slave Address",
                                 "485Baud", "OutHigh", "DownloadConfirm"}));
    // Guards the index below: a fatal check here ends the test instead of reading past the end.
    // Entry 3 is TemUpper, the fourth key of the list above.
    ASSERT_GT(saved.params.size(), 3u);
    EXPECT_EQ(saved.params[3].value, "320");

    // Different values on the device, then the file brings the saved ones back, without
    // touching the device or the select boxes.
    QMap<QString, QString> other = kDeviceValues;
    // With "x" in each item, none of the values expected after the open can be left over from the
    // device.
    for (auto it = other.begin(); it != other.end(); ++it)
        it.value() = QStringLiteral("x");
    Upload(other);
    m_Tab->OnBnClickedOpen();
    EXPECT_TRUE(m_Boxes.Boxes().empty());
    ASSERT_FALSE(m_Requests.empty());
    EXPECT_FALSE(m_Requests.back().save);
    EXPECT_EQ(Value(Id::ConfigOstraInputDlg, "Slave Address"), "3");
    EXPECT_EQ(Shown(Id::ConfigOstraInputDlg, "Slave Address"), "3");
    EXPECT_EQ(Shown(Id::ConfigOstraOutputDlg, "485Baud"), "9600");
    EXPECT_EQ(Shown(Id::ConfigOstraOutputDlg, "OutHigh"), "20 <mA> & more");
    EXPECT_EQ(Shown(Id::ConfigOstraInputDlg, "TemUpper"), "320");
    // Unticked before the save and still unticked: neither the second upload nor the open ticked
    // it again.
    EXPECT_FALSE(m_Pages[Id::ConfigOstraInputDlg]->Item(QStringLiteral("TemUpper"))->m_pSelectBox->isChecked());
    EXPECT_TRUE(m_Device.log.isEmpty());
    EXPECT_TRUE(m_Tab->OpenButton()->isEnabled());
}

TEST_F(ParamFilesTest, SaveStopsAtAnInvalidPageAndAtCancel)
{
    MakeTab();
    Upload(kDeviceValues);
    // An empty name is the dialog's Cancel. The status keeps the text the upload left, and the
    // button is usable again.
    m_NextFile.clear();
    m_Tab->OnBnClickedSave();
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3102));
    EXPECT_TRUE(m_Tab->SaveButton()->isEnabled());

    // An empty text is saved as it is, unticked or not; a text the item's own check refuses
    // stops the Save with its message.
    m_NextFile = m_Install.Path(QStringLiteral("empty.xml"));
    m_Pages[Id::ConfigOstraOutputDlg]->Item(QStringLiteral("485Baud"))->m_pEdit->clear();
    m_Pages[Id::ConfigOstraOutputDlg]->Item(QStringLiteral("485Baud"))->m_pSelectBox->setChecked(false);
    m_Tab->OnBnClickedSave();
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3108));
    EXPECT_TRUE(m_Boxes.Boxes().empty());
    ParamFileRecord saved;
    ASSERT_TRUE(CConfigXml::LoadParamFile(m_NextFile, saved));
    // Entry 5 follows DevType, DevID, Graduation, TemUpper and Slave Address. The empty value
    // still gets its own entry instead of being left out.
    ASSERT_GT(saved.params.size(), 5u);
    EXPECT_EQ(saved.params[5].key, "485Baud");
    EXPECT_EQ(saved.params[5].value, "");

    // The save above left 3108 in the status line. Put back by hand, 3102 shows below that the
    // refused save didn't touch it.
    m_Tab->StatusLine()->setText(S(3102));
    m_NextFile = m_Install.Path(QStringLiteral("invalid.xml"));
    // The item's check refuses this text before the writer starts, hence one box, no file and an
    // unchanged status.
    m_Pages[Id::ConfigOstraOutputDlg]->Item(QStringLiteral("485Baud"))->m_pEdit->setText(QStringLiteral("!9600"));
    m_Tab->OnBnClickedSave();
    EXPECT_FALSE(QFile::exists(m_NextFile));
    ASSERT_EQ(m_Boxes.Count(), 1u);
    EXPECT_EQ(m_Boxes.Last().text, S(3182));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3102));

    // A folder that does not exist: the writer fails and says so.
    m_Pages[Id::ConfigOstraOutputDlg]->Item(QStringLiteral("485Baud"))->m_pEdit->setText("1");
    m_NextFile = m_Install.Path(QStringLiteral("no/such/folder/p.xml"));
    m_Tab->OnBnClickedSave();
    // The writer's failure goes to the status line as the message, the path with native separators
    // and the system's reason.
    EXPECT_EQ(m_Tab->StatusLine()->text(),
              S(3107) + " " + QDir::toNativeSeparators(m_NextFile) + ": No such file or directory.");
}

// A value the file would give back changed is refused at Save, naming the item, and nothing
// is written: spaces at its ends or in a row, a text macro, a character outside the code page.
TEST_F(ParamFilesTest, SaveRefusesAValueTheFileWouldGiveBackChanged)
{
    MakeTab();
    Upload(kDeviceValues);
    CConfigObjProcess* item = m_Pages[Id::ConfigOstraInputDlg]->Item(QStringLiteral("Slave Address"));
    // Unticked on purpose: a save writes unticked items too, so the refusal has to cover them.
    item->m_pSelectBox->setChecked(false);
    // One sample or two for each reason: a double space, a space at the front, one at the end, two
    // text macros, and a micro sign. The degree and tilde characters of the first are not its
    // trouble, as the accepted text further down has them too.
    const QString changed[] = {QString::fromUtf8("Pt100  (-200～850℃)"), QStringLiteral(" 3"), QStringLiteral("3 "),
                               QStringLiteral("a@ohm@"), QStringLiteral("x@:@y"), QString::fromUtf8("4~20µA")};
    // The same path serves each sample, so a file written for one of them would also show up in
    // the checks of the next.
    m_NextFile = m_Install.Path(QStringLiteral("changed.xml"));
    for (const QString& text : changed) {
        m_Boxes.Clear();
        item->m_pEdit->setText(text);
        m_Tab->OnBnClickedSave();
        EXPECT_FALSE(QFile::exists(m_NextFile)) << text.toStdString();
        ASSERT_EQ(m_Boxes.Count(), 1u) << text.toStdString();
        EXPECT_EQ(m_Boxes.Last().text, S(9588).arg(QStringLiteral("Slave Address"), QuotedText(text)))
            << text.toStdString();
    }
    // What the shipped files spell with macros goes back as it is shown.
    m_Boxes.Clear();
    // Single spaces inside, the ohm and degree signs and an ampersand are all fine: the file can
    // give this text back exactly.
    item->m_pEdit->setText(QString::fromUtf8("Pt100(-200～850℃) Ω & 4~20 mA"));
    m_Tab->OnBnClickedSave();
    EXPECT_TRUE(m_Boxes.Boxes().empty());
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3108));
}

TEST_F(ParamFilesTest, SavedFilesEndInXmlAndAFailedWriteKeepsTheOldFile)
{
    MakeTab();
    Upload(kDeviceValues);
    // The name as typed, without an extension: the file still shows in the open dialog.
    m_NextFile = m_Install.Path(QStringLiteral("typed"));
    m_Tab->OnBnClickedSave();
    ASSERT_FALSE(m_Requests.empty());
    EXPECT_EQ(m_Requests.back().defaultSuffix, "xml");
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3108));
    // The suffix is added to the name, not written beside it: "typed" itself must not exist, only
    // "typed.xml".
    EXPECT_FALSE(QFile::exists(m_NextFile));
    ParamFileRecord saved;
    EXPECT_TRUE(CConfigXml::LoadParamFile(m_NextFile + ".xml", saved));
    // An extension in capitals already counts as one, so nothing is appended and the file keeps
    // the typed name.
    m_NextFile = m_Install.Path(QStringLiteral("upper.XML"));
    m_Tab->OnBnClickedSave();
    EXPECT_TRUE(QFile::exists(m_NextFile));

    // Three bytes, below the limit set next and unlike any document a save writes, so the last
    // check can tell whether the old file survived.
    m_Install.WriteFile(QStringLiteral("old.xml"), "old");
    m_NextFile = m_Install.Path(QStringLiteral("old.xml"));
    {
        // Sixteen bytes are fewer than the XML declaration alone needs, so the write is bound to
        // fail midway. The inner scope lifts the limit again before the file is read back.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.Active());
        m_Tab->OnBnClickedSave();
    }
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3107) + " " + QDir::toNativeSeparators(m_NextFile) + ": File too large.");
    QFile old(m_NextFile);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST_F(ParamFilesTest, OpenRefusesOtherModelsAndUnreadableFiles)
{
    MakeTab();
    Upload(kDeviceValues);
    struct Case
    {
        QString path;
        int message;
    };
    // 3110 answers a file of another model, 3109 one that can't be read. "ostra-t" differs from
    // the running model in letter case alone and is still refused; broken.xml has its closing tag
    // cut short, and missing.xml is never created.
    const Case cases[] = {
        {WriteParamFile("other.xml", "<DevID>99</DevID>", "Ostra-X"), 3110},
        // The model name in the other language is another model.
        {WriteParamFile("case.xml", "<DevID>99</DevID>", "ostra-t"), 3110},
        {WriteParamFile("broken.xml", "<DevID>99</Dev"), 3109},
        {m_Install.Path(QStringLiteral("missing.xml")), 3109},
    };
    for (const Case& c : cases) {
        m_Boxes.Clear();
        m_NextFile = c.path;
        m_Tab->OnBnClickedOpen();
        ASSERT_EQ(m_Boxes.Count(), 1u) << c.path.toStdString();
        EXPECT_EQ(m_Boxes.Last().text, S(c.message));
        EXPECT_EQ(m_Boxes.Last().caption, "Error");
        // The crafted files say 99 where the device said 17, so 17 means that nothing was applied.
        EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "17");
        EXPECT_TRUE(m_Tab->OpenButton()->isEnabled());
    }
}

TEST_F(ParamFilesTest, OpenRefusesAFileOverABoundAndNamesItAndTheBound)
{
    MakeTab();
    Upload(kDeviceValues);
    // The declaration, the root and its model name are three nodes, the DevID pair two; empty
    // comments or parameters make up the rest.
    const long long nodes = filebounds::ParamFile.maxNodes;
    const long long parameters = filebounds::ParamFile.parameters;
    // Puts a DevID of 99 ahead of the filler, so a file that was applied can be told from one that
    // was refused. The count is narrowed to int for repeated(), so the bounds have to fit one.
    auto crafted = [this](const char* name, const char* piece, long long count) {
        return WriteParamFile(name, "<DevID>99</DevID>" + QByteArray(piece).repeated(int(count)));
    };
    struct Case
    {
        QString path;
        QString reason;
    };
    // Each file breaks its bound narrowly. Five nodes plus nodes - 4 comments make one too many;
    // the DevID plus as many empty parameters as allowed make one too many; and the comment is 7
    // bytes long, so maxBytes / 7 of them nearly fill the size and the declaration and root push
    // it over.
    const Case cases[] = {
        {crafted("nodes.xml", "<!---->", nodes - 4), S(9564).arg(nodes)},
        {crafted("parameters.xml", "<a/>", parameters), S(9565).arg(QString::number(parameters), S(9574))},
        {crafted("long.xml", "<!---->", filebounds::ParamFile.maxBytes / 7), S(9561).arg(filebounds::ParamFile.maxBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_Boxes.Clear();
        m_NextFile = c.path;
        // A click goes through the button's own connection, and it works only while the button is
        // enabled, so each pass also depends on the one before having enabled it again.
        QTest::mouseClick(m_Tab->OpenButton(), Qt::LeftButton);
        ASSERT_EQ(m_Boxes.Count(), 1u);
        EXPECT_EQ(m_Boxes.Last().text, S(9560).arg(QDir::toNativeSeparators(c.path), c.reason));
        EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "17");
        EXPECT_TRUE(m_Tab->OpenButton()->isEnabled());
    }

    // At both bounds the file is read and applied.
    m_Boxes.Clear();
    // Five nodes plus nodes - 5 comments is exactly the bound, which is still allowed.
    m_NextFile = crafted("under.xml", "<!---->", nodes - 5);
    QTest::mouseClick(m_Tab->OpenButton(), Qt::LeftButton);
    EXPECT_EQ(m_Boxes.Count(), 0u);
    EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "99");
    m_Boxes.Clear();
    // The DevID plus parameters - 1 empty ones is exactly the allowed number of parameters.
    m_NextFile = crafted("fewer.xml", "<a/>", parameters - 1);
    QTest::mouseClick(m_Tab->OpenButton(), Qt::LeftButton);
    EXPECT_EQ(m_Boxes.Count(), 0u);
    EXPECT_TRUE(m_Device.log.isEmpty());
}

TEST_F(ParamFilesTest, OpenRefusesAFifoAtOnceAndNamesIt)
{
    MakeTab();
    Upload(kDeviceValues);
    m_NextFile = m_Install.Path(QStringLiteral("fifo.xml"));
    // Opening a fifo for reading normally waits until something opens it for writing, and nothing
    // here does. Without a check of the file type ahead of the open, the test would hang instead
    // of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_NextFile).constData(), 0600), 0);
    QTest::mouseClick(m_Tab->OpenButton(), Qt::LeftButton);
    ASSERT_EQ(m_Boxes.Count(), 1u);
    EXPECT_EQ(m_Boxes.Last().text, S(9560).arg(QDir::toNativeSeparators(m_NextFile), S(9600)));
    EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "17");
}

// A save that was killed before its rename left its temporary file; the next save removes
// exactly such leftovers and nothing else.
TEST_F(ParamFilesTest, ASaveRemovesALeftoverTemporaryFileAndKeepsABackup)
{
    MakeTab();
    Upload(kDeviceValues);
    m_NextFile = m_Install.Path(QStringLiteral("files/OstraConfig.xml"));
    m_Install.WriteFile(QStringLiteral("files/OstraConfig.xml"), "old");
    // The leftover's name is the target's name, a marker with six characters and .tmp; its content
    // breaks off in the middle of a tag. The backup below starts with the same target name, so
    // clearing by that prefix alone would delete it.
    m_Install.WriteFile(QStringLiteral("files/OstraConfig.xml.tessarin-k3Xq9Z.tmp"), "<Model Mo");
    m_Install.WriteFile(QStringLiteral("files/OstraConfig.xml.backup"), "kept");
    QTest::mouseClick(m_Tab->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3108));
    QDir folder(m_Install.Path(QStringLiteral("files")));
    // entryList sorts by name, so the exact comparison proves both that the leftover is gone and
    // that the save left no temporary file of its own.
    EXPECT_EQ(folder.entryList(QDir::Files), (QStringList{"OstraConfig.xml", "OstraConfig.xml.backup"}));
    QFile backup(folder.filePath("OstraConfig.xml.backup"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("kept"));
    ParamFileRecord saved;
    // Loading succeeds only if the new document has replaced the text "old".
    EXPECT_TRUE(CConfigXml::LoadParamFile(m_NextFile, saved));
}

TEST_F(ParamFilesTest, OpenTakesEitherNameOfTheRunningModel)
{
    MakeTab();
    Upload(kDeviceValues);
    // Both names are kept when the model starts; the file names it in its own language.
    const QString chinese = QString::fromUtf8("奥斯特拉-T");
    // The selection still says Ostra-T. With the session holding both names, a file may carry
    // either of them.
    g_Session.modelName = chinese;
    g_Session.modelNameEng = QStringLiteral("Ostra-T");
    m_NextFile = WriteParamFile("chinese.xml", "<DevID>99</DevID>", ToAnsi(chinese).c_str());
    m_Tab->OnBnClickedOpen();
    EXPECT_EQ(m_Boxes.Count(), 0u);
    EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "99");
    // An empty model name must not pass as a match. The DevID stays at the 99 of the accepted file
    // and never becomes 5.
    for (const char* other : {"Ostra-X", ""}) {
        m_Boxes.Clear();
        m_NextFile = WriteParamFile("other.xml", "<DevID>5</DevID>", other);
        m_Tab->OnBnClickedOpen();
        ASSERT_EQ(m_Boxes.Count(), 1u) << other;
        EXPECT_EQ(m_Boxes.Last().text, S(3110));
        EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "99");
    }
}

TEST_F(ParamFilesTest, ApplyingGivesEachItemItsPairAndRefusesAKeyHeldTooOften)
{
    MakeTab();
    Upload(kDeviceValues);
    // A key twice for one item: which is the item's is not known, and nothing is applied.
    m_NextFile = WriteParamFile("twice.xml", "<TemUpper>150</TemUpper><TemUpper>160</TemUpper>"
                                             "<Slave_x0020_Address>9</Slave_x0020_Address>");
    const QString before = Shown(Id::ConfigOstraInputDlg, "TemUpper");
    m_Tab->OnBnClickedOpen();
    ASSERT_EQ(m_Boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_Boxes.Boxes().back().text, S(9863).arg(QStringLiteral("TemUpper")));
    EXPECT_EQ(Shown(Id::ConfigOstraInputDlg, "TemUpper"), before);
    // Slave Address stands in the file once and could have been applied, but a doubled key refuses
    // the whole file before the first item changes.
    EXPECT_NE(Shown(Id::ConfigOstraInputDlg, "Slave Address"), "9");
    m_Boxes.Clear();

    // Only some keys, one that no page has.
    m_NextFile = WriteParamFile("partial.xml",
                                "<Unknown>1</Unknown><Unknown>2</Unknown>"
                                "<TemUpper>160</TemUpper><Slave_x0020_Address>9</Slave_x0020_Address>");
    m_Tab->OnBnClickedOpen();
    EXPECT_TRUE(m_Boxes.Boxes().empty());
    EXPECT_EQ(Shown(Id::ConfigOstraInputDlg, "TemUpper"), "160");
    EXPECT_EQ(Shown(Id::ConfigOstraInputDlg, "Slave Address"), "9");
    // An item whose key the file lacks keeps its value.
    EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "17");
    EXPECT_EQ(m_Tab->Progress()->value(), m_Tab->Progress()->maximum());
    EXPECT_TRUE(m_Device.log.isEmpty());
}

TEST_F(ParamFilesTest, DefaultsFileFollowsInputTypeAndVoltageOutput)
{
    MakeTab();
    Upload(kDeviceValues);
    const char* files[] = {"RTDConfig.xml", "TCConfig.xml", "RConfig.xml", "mVConfig.xml",
                           "UniversalConfig.xml", "RTDVOConfig.xml", "TCVOConfig.xml",
                           "RVOConfig.xml"};
    // Each file carries its own name as TemUpper, so the value found afterwards tells which file
    // was chosen.
    for (const char* file : files) {
        // A default file belongs to no particular model.
        m_Install.WriteFile(QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/") + file,
                            QByteArray("<?xml version=\"1.0\"?><Model Model=\"defaults\"><TemUpper>")
                                + file + "</TemUpper><DevID>5290386</DevID></Model>");
    }
    // Exactly one of file and message is set in each case. The message "3109" stands for that
    // resource text; the other one is compared as written.
    struct Case
    {
        const char* inputType;
        bool voltage;
        const char* file;  // null: a message instead
        const char* message;
    };
    const char* manual = "Please manually modify the configuration parameters";
    // Voltage output has files for RTD, TC and R; the other types get the manual message there.
    // Without voltage output an unknown type ends like an unreadable file, and "rtd" shows that
    // letter case counts.
    const Case cases[] = {
        {"RTD", false, "RTDConfig.xml", nullptr},
        {"TC", false, "TCConfig.xml", nullptr},
        {"R", false, "RConfig.xml", nullptr},
        {"mV", false, "mVConfig.xml", nullptr},
        {"UniV", false, "UniversalConfig.xml", nullptr},
        {"RTD", true, "RTDVOConfig.xml", nullptr},
        {"TC", true, "TCVOConfig.xml", nullptr},
        {"R", true, "RVOConfig.xml", nullptr},
        {"mV", true, nullptr, manual},
        {"UniV", true, nullptr, manual},
        {"JK", true, nullptr, manual},
        {"JK", false, nullptr, "3109"},
        {"rtd", false, nullptr, "3109"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inputType) + (c.voltage ? " VO" : ""));
        m_Boxes.Clear();
        // Set anew for each case, so a value applied by an earlier one can't pass for this one's
        // result.
        m_Pages[Id::ConfigOstraInputDlg]->Item(QStringLiteral("TemUpper"))->m_Value = "before";
        g_Selection.version.SOstraQarv.inputType = QString::fromLatin1(c.inputType);
        g_Selection.version.SOstraQarv.IsVolOut = c.voltage;
        m_Tab->OnBnClickedDefaults();
        EXPECT_TRUE(m_Tab->UploadButton()->isEnabled());
        // The defaults are found without asking for a file, so the dialog must not have been
        // opened.
        EXPECT_TRUE(m_Requests.empty());
        if (c.file) {
            EXPECT_TRUE(m_Boxes.Boxes().empty());
            EXPECT_EQ(Value(Id::ConfigOstraInputDlg, "TemUpper"), c.file);
            // A default file serves every unit: the number stays the unit's own.
            EXPECT_EQ(Value(Id::ConfigOstraDevInfoDlg, "DevID"), "17");
            continue;
        }
        ASSERT_EQ(m_Boxes.Count(), 1u);
        EXPECT_EQ(m_Boxes.Last().caption, "Error");
        // Turned into a std::string so that the characters are compared and not the two pointers.
        EXPECT_EQ(m_Boxes.Last().text, c.message == std::string("3109") ? S(3109) : c.message);
        EXPECT_EQ(Value(Id::ConfigOstraInputDlg, "TemUpper"), "before");
    }

    // A missing default file reads like an unreadable one; in Chinese the manual message too.
    QFile::remove(m_Install.Path(QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/TCConfig.xml")));
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("TC");
    g_Selection.version.SOstraQarv.IsVolOut = false;
    m_Boxes.Clear();
    m_Tab->OnBnClickedDefaults();
    EXPECT_EQ(m_Boxes.Last().text, S(3109));
    // Only the language entry changes here; the resource module stays English. The manual message
    // therefore follows that entry, unlike the numbered texts.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    g_Selection.version.SOstraQarv.IsVolOut = true;
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("mV");
    m_Tab->OnBnClickedDefaults();
    EXPECT_EQ(m_Boxes.Last().text, QString::fromUtf8("请手动修改组态参数！"));
    EXPECT_TRUE(m_Device.log.isEmpty());
}

TEST_F(ParamFilesTest, PelkoModelsRestoreOnTheDeviceInsteadOfAFile)
{
    // With the other two keys cleared, the Pelko page is the single one selected.
    g_Selection.version.typeDlgDevInfo = QStringLiteral("DevInfo_Pelko");
    g_Selection.version.typeDlgInput.clear();
    g_Selection.version.typeDlgOutput.clear();
    // For an Ostra model this type would lead to RTDConfig.xml. No such file exists in this test,
    // so looking for one would raise a box.
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("RTD");
    for (const char* model : {"NabbitPelko-EX", "QarvDrell"}) {
        g_Selection.modelName = QString::fromLatin1(model);
        // Built again for each model name, which replaces the tab of the pass before.
        MakeTab();
        EXPECT_FALSE(m_Tab->DefaultsButton()->isHidden());
        EXPECT_EQ(m_Tab->DefaultsButton()->text(), S(3060));
        m_Tab->OnBnClickedDefaults();
        // One entry, naming the Pelko page: the restore went to the device exactly once.
        EXPECT_EQ(m_Device.log, QStringList({"D Pelko"}));
        EXPECT_TRUE(m_Boxes.Boxes().empty());
        m_Device.log.clear();
    }
}

TEST_F(ParamFilesTest, OpeningAnOstraFileRestoresTheSensorChoice)
{
    // The TC group lists a Pt100 as well and comes first, so a search by name alone would stop at
    // the wrong entry. The file's DevType has to pick the RTD group before the graduation is
    // looked up.
    GraduationGroup tc;
    tc.proType = QStringLiteral("TC");
    tc.entries.resize(1);
    tc.entries[0].strDisplay = QStringLiteral("Pt100");
    GraduationGroup rtd;
    rtd.proType = QStringLiteral("RTD");
    rtd.entries.resize(2);
    rtd.entries[0].strDisplay = QStringLiteral("Pt50");
    rtd.entries[1].strDisplay = QStringLiteral("Pt100");
    // A marker value: finding 77 in the selection proves that this very entry was taken over.
    rtd.entries[1].inputTypeCode = 77;
    g_GradOstraQarv = {tc, rtd};
    MakeTab();
    Upload(kDeviceValues);

    m_NextFile = WriteParamFile("sensor.xml",
                                "<DevType>RTD</DevType><DevID>1</DevID><DevFirmVer>1</DevFirmVer>"
                                "<Graduation>Pt100</Graduation><TemOffset>0</TemOffset>");
    m_Tab->OnBnClickedOpen();
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, 77);

    // Letter case aside, the file names the same sensor.
    g_Selection.version.selectedSensor[0].inputTypeCode = 5;
    m_NextFile = WriteParamFile("upper.xml", "<DevType>RTD</DevType><Graduation>PT100</Graduation>");
    m_Tab->OnBnClickedOpen();
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, 77);

    // No match leaves the slot as it is.
    g_Selection.version.selectedSensor[0].inputTypeCode = 5;
    // Cu50 is in neither group, so the lookup finds nothing and the 5 set above has to remain.
    m_NextFile = WriteParamFile("nosensor.xml", "<DevType>RTD</DevType><Graduation>Cu50</Graduation>");
    m_Tab->OnBnClickedOpen();
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, 5);
}

}  // namespace
