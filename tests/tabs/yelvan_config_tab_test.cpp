// The Yelvan pages in the real configuration tab: a parameter file saved from one relay (its
// RS-485 keys stored escaped) and opened again downloads the same values into another, with
// the sensor the file names.
#include "lines/yelvan/YelvanPagesFixture.h"

#include "config/ConfigXml.h"
#include "platform/Files.h"
#include "tabs/ConfigDlg.h"

#include <QFile>
#include <map>

using devsim::YelvanDevice;

namespace {

// Each test sets m_File before anything asks for a path, because the replaced file dialog returns
// whatever that field holds at that moment. The handler captures this fixture, so it must not
// outlive it. s_AllSelected is static and is set before the dialog is built.
class YelvanConfigTab : public YelvanPagesTest
{
protected:
    void SetUp() override
    {
        YelvanPagesTest::SetUp();
        m_PreviousDialog = SetFileDialogHandler([this](QWidget*, const FileDialogRequest&) { return m_File; });
        ConfigDlg::s_AllSelected = true;
    }
    void TearDown() override
    {
        // The dialog goes first, while the base fixture it was opened under still stands; the
        // previous handler goes back before the object captured by the lambda is gone.
        tab.reset();
        SetFileDialogHandler(m_PreviousDialog);
        YelvanPagesTest::TearDown();
    }
    void Open()
    {
        // Assignment constructs the new dialog before destroying an old one, so a test that
        // reopens the tab resets the pointer first.
        tab = std::make_unique<ConfigDlg>();
        ASSERT_TRUE(tab->Create(nullptr));
        tab->show();
        ASSERT_TRUE(tab->BuildPages());
    }
    template <class Page>
    Page* Find()
    {
        // The first page whose dynamic type fits wins; without a match the result is null, which
        // callers check before use.
        for (CMyDlgVP* page : tab->ShownPages())
            if (auto* p = dynamic_cast<Page*>(page))
                return p;
        return nullptr;
    }

    std::unique_ptr<ConfigDlg> tab;
    QString m_File;
    FileDialogHandler m_PreviousDialog;
};

}  // namespace

TEST_F(YelvanConfigTab, ParameterFileOfACurrentRelayWithModbus)
{
    auto& first = StartYelvan("Yelvan-A ");
    first.SetU16(272, 0);
    first.SetU16(286, 20000);
    first.SetU16(284, 4000);
    first.SetU16(282, 12500);
    first.SetU16(280, 6000);
    first.SetU16(400, 500);
    first.SetU16(398, 700);
    first.SetU16(336, 0x0B01);  // 115200, odd
    first.SetU16(338, 0x0101);  // 7 bits, 2 stop bits
    first.SetU16(270, 17);
    Open();
    ASSERT_EQ(tab->ShownPages().size(), 3u);
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << LastBox().first.toStdString();

    m_File = inst.Path(QStringLiteral("yelvan.xml"));
    tab->OnBnClickedSave();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3108)) << LastBox().first.toStdString();
    QFile file(m_File);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // An XML name cannot start with a digit, so the 4 of 485Baud is written as _x0034_. The raw
    // bytes are searched because an XML reader could hide the escaping.
    for (const char* key : {"_x0034_85Baud", "_x0034_85Parity", "_x0034_85Databit", "_x0034_85StopBit"})
        EXPECT_TRUE(text.contains(key)) << key;

    // The values are copied out now, so the final comparison does not depend on the first relay
    // once the second has started.
    const unsigned kSaved[] = {270, 272, 280, 282, 284, 286, 336, 338, 398, 400};
    std::map<unsigned, std::uint16_t> saved;
    for (unsigned address : kSaved)
        saved[address] = first.Memory().StoredU16(address);

    // A second relay with other values; the file brings the first one's back.
    tab.reset();
    auto& second = StartYelvan("Yelvan-A ");
    second.SetU16(272, 0);
    Open();
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
    // Cleared so that the sensor name checked below has to come from applying the file and not
    // from the upload.
    g_Selection.version.selectedSensor[0] = GraduationEntry{};
    ASSERT_TRUE(tab->ApplyParamFile(m_File));
    auto* devInfo = Find<YelvanDevInfoDlg>();
    ASSERT_NE(devInfo, nullptr);
    // Checked before the download: 115200 and 2 stop bits were set only on the first relay, so
    // they show that the file reached the page.
    EXPECT_EQ(ComboText(devInfo->m_Baud), "115200");
    EXPECT_EQ(ComboText(devInfo->m_StopBit), "2");
    // The sensor named by the file is the one the checks use.
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, 0);
    EXPECT_EQ(g_Selection.version.selectedSensor[0].strDisplay, Entry(0).strDisplay);

    ResetLog();
    tab->OnBnClickedDownload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3106)) << LastBox().first.toStdString();
    for (unsigned address : kSaved)
        EXPECT_EQ(second.Memory().StoredU16(address), saved[address]) << address;
    EXPECT_EQ(second.Refused(), 0);
}
