// A raw a parameter file keeps is written as it is, so it is checked at its own value, as the
// same value typed would be: a Pt100 upper end of 850.004 shown "850.00" and a relay delay of
// 1000499 ms shown "1000" are refused naming the item and that value, and nothing is written;
// a raw inside its limits goes as it is. A file that holds a key more often than the model has
// items for it is refused on Open, naming the key. The real main window and simulated units.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/BrennikDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/JaskDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/YelvanDevice.h"
#include "devsim/WendDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/common/RegisterItems.h"
#include "lines/hesk/HeskRegisters.h"
#include "platform/Files.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace file_raw_checks {

constexpr std::size_t kImage = 0x800;

struct Fast
{
    Fast() { SetSleepScale(0); }
    ~Fast() { SetSleepScale(1); }
};

class Session
{
public:
    Session() : shell(QStringLiteral("User")) {}

    void Start(const char* model)
    {
        ASSERT_TRUE(shell.Start());
        ASSERT_TRUE(SelectModelByName(shell, QString::fromUtf8(model)));
        ASSERT_TRUE(shell.SelectPort(kCom));
        shell.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        Tab().OnBnClickedUpload();
        ASSERT_EQ(Tab().StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    }

    ConfigDlg& Tab() { return shell.Dlg().Config(); }

    // What the program saves of the pages now.
    ParamFileRecord Saved()
    {
        const QString file = shell.installation.Path(QStringLiteral("saved.xml"));
        const FileDialogHandler previous = SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
        Tab().OnBnClickedSave();
        SetFileDialogHandler(previous);
        EXPECT_EQ(Tab().StatusLine()->text(), LoadLangString(3108));
        ParamFileRecord record;
        EXPECT_TRUE(CConfigXml::LoadParamFile(file, record));
        return record;
    }

    // Opens the record; true when no box was shown.
    bool Open(const ParamFileRecord& record)
    {
        const QString file = shell.installation.Path(QStringLiteral("edited.xml"));
        EXPECT_TRUE(CConfigXml::SaveParamFile(file, record));
        shell.boxes.Clear();
        const FileDialogHandler previous = SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
        Tab().OnBnClickedOpen();
        SetFileDialogHandler(previous);
        return shell.boxes.Count() == 0;
    }

    bool Download()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        shell.boxes.Clear();
        Tab().OnBnClickedDownload();
        return Tab().StatusLine()->text().startsWith(LoadLangString(3106));
    }

    Fast fast;
    ShellFixture shell;
};

ParamPair* PairOf(ParamFileRecord& record, const char* key)
{
    for (ParamPair& pair : record.params)
        if (pair.key == QLatin1String(key))
            return &pair;
    return nullptr;
}

}  // namespace file_raw_checks

using file_raw_checks::PairOf;
using file_raw_checks::Session;

TEST(FileRawChecks, APt100UpperEndIsCheckedAtTheFilesRaw)
{
    Session s;
    devsim::BrennikDevice device(s.shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(s.Start("Brennik-R "));
    auto* upper = dynamic_cast<CRegisterFloatItem*>(s.Tab().FindParameter(QStringLiteral("TemUpper")));
    ASSERT_NE(upper, nullptr);
    const ParamFileRecord saved = s.Saved();
    const std::vector<std::uint8_t> stored = device.Memory().ReadStored(0, file_raw_checks::kImage);

    struct Row
    {
        float value;
        const char* exact;
        bool stored;
    };
    for (const Row& row : {Row{850.004f, "850.004", false}, Row{849.996f, "849.996", true}}) {
        SCOPED_TRACE(row.exact);
        ParamFileRecord record = saved;
        ParamPair* pair = PairOf(record, "TemUpper");
        ASSERT_NE(pair, nullptr);
        ASSERT_TRUE(pair->hasRaw);
        pair->raw = std::bit_cast<std::uint32_t>(row.value);
        pair->value = upper->TextOf(row.value);
        ASSERT_EQ(pair->value, "850.00");
        ASSERT_TRUE(s.Open(record)) << s.shell.boxes.Last().text.toStdString();
        ASSERT_EQ(upper->m_Value, "850.00");
        EXPECT_EQ(s.Download(), row.stored) << s.shell.boxes.Last().text.toStdString();
        if (row.stored) {
            EXPECT_EQ(device.Memory().Float(unsigned(upper->m_Address)), row.value);
            continue;
        }
        ASSERT_EQ(s.shell.boxes.Count(), 1u);
        const QString text = s.shell.boxes.Last().text;
        EXPECT_TRUE(text.startsWith(upper->m_Caption.trimmed())) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(row.exact))) << text.toStdString();
        EXPECT_EQ(device.Memory().ReadStored(0, file_raw_checks::kImage), stored);
        // The page as the file left it: the text, and the raw it goes with.
        EXPECT_EQ(upper->m_pEdit->text(), "850.00");
    }
}

// The range pair judged at the file's raws: an upper end of 59.996 shown "60.00" over a lower
// end of 50 leaves less than the Pt100's least span and is refused with the page's reason, no
// edit touched while judging (a text typed since Open stays as typed); 60.004 goes whole.
TEST(FileRawChecks, ARangePairIsJudgedAtTheFilesRawsWithoutTouchingTheEdits)
{
    Session s;
    devsim::BrennikDevice device(s.shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(s.Start("Brennik-R "));
    auto* upper = dynamic_cast<CRegisterFloatItem*>(s.Tab().FindParameter(QStringLiteral("TemUpper")));
    auto* lower = dynamic_cast<CRegisterFloatItem*>(s.Tab().FindParameter(QStringLiteral("TemLower")));
    CConfigObjProcess* offset = s.Tab().FindParameter(QStringLiteral("TemOffset"));
    ASSERT_TRUE(upper && lower && offset && offset->m_pEdit);
    const ParamFileRecord saved = s.Saved();
    const std::vector<std::uint8_t> stored = device.Memory().ReadStored(0, file_raw_checks::kImage);
    const auto fileWith = [&](float upperValue) {
        ParamFileRecord record = saved;
        for (const auto& [key, item, value] : {std::tuple{"TemUpper", upper, upperValue}, std::tuple{"TemLower", lower, 50.0f}}) {
            ParamPair* pair = PairOf(record, key);
            EXPECT_TRUE(pair && pair->hasRaw);
            if (!pair)
                continue;
            pair->raw = std::bit_cast<std::uint32_t>(value);
            pair->value = item->TextOf(value);
        }
        return record;
    };

    ASSERT_TRUE(s.Open(fileWith(59.996f))) << s.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(upper->m_pEdit->text(), "60.00");
    ASSERT_EQ(lower->m_pEdit->text(), "50.00");
    offset->m_pEdit->setText(QStringLiteral("1.5"));
    int changes = 0;
    for (CMyDlgVP* page : s.Tab().ShownPages())
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            QObject::connect(edit, &QLineEdit::textChanged, edit, [&changes] { ++changes; });
    EXPECT_FALSE(s.Download());
    ASSERT_EQ(s.shell.boxes.Count(), 1u);
    const QString text = s.shell.boxes.Last().text;
    EXPECT_TRUE(text.startsWith(upper->m_Caption.trimmed())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("59.996"))) << text.toStdString();
    EXPECT_TRUE(text.contains(LoadLangString(3420))) << text.toStdString();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(offset->m_pEdit->text(), "1.5");
    EXPECT_EQ(upper->m_pEdit->text(), "60.00");
    EXPECT_EQ(device.Memory().ReadStored(0, file_raw_checks::kImage), stored);

    ASSERT_TRUE(s.Open(fileWith(60.004f))) << s.shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(s.Download()) << s.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().Float(unsigned(upper->m_Address)), 60.004f);
    EXPECT_EQ(device.Memory().Float(unsigned(lower->m_Address)), 50.0f);
}

TEST(FileRawChecks, AWendRelayDelayIsCheckedAtTheFilesRaw)
{
    Session s;
    devsim::WendDevice device(s.shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(s.Start("Wend-U "));
    // The first relay page's delay keeps the raw it read; the file holds the key once for each
    // page, in page order.
    CConfigObjProcess* delay = nullptr;
    for (CMyDlgVP* page : s.Tab().ShownPages())
        if (CConfigObjProcess* item = page->m_Group.Find(QStringLiteral("Relay1Time")); item && !delay)
            delay = item;
    ASSERT_NE(delay, nullptr);
    ParamFileRecord record = s.Saved();
    const std::vector<std::uint8_t> stored = device.Memory().ReadStored(0, file_raw_checks::kImage);
    ParamPair* pair = PairOf(record, "Relay1Time");
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(pair->hasRaw);
    pair->raw = 1000499;
    pair->value = QStringLiteral("1000");
    ASSERT_TRUE(s.Open(record)) << s.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(delay->m_Value, "1000");
    EXPECT_FALSE(s.Download());
    ASSERT_EQ(s.shell.boxes.Count(), 1u);
    const QString text = s.shell.boxes.Last().text;
    EXPECT_TRUE(text.startsWith(delay->m_Caption.trimmed())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1000.499"))) << text.toStdString();
    EXPECT_EQ(device.Memory().ReadStored(0, file_raw_checks::kImage), stored);

    // Another text is converted as it stands.
    delay->m_pEdit->setText(QStringLiteral("999"));
    EXPECT_TRUE(s.Download()) << s.shell.boxes.Last().text.toStdString();
}

// A third Relay1Time where the two relay pages have two: which one is whose is not known.
TEST(FileRawChecks, AKeyHeldMoreOftenThanItsItemsIsRefusedOnOpen)
{
    Session s;
    devsim::WendDevice device(s.shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(s.Start("Wend-U "));
    ParamFileRecord record = s.Saved();
    int held = 0;
    for (const ParamPair& pair : record.params)
        held += pair.key == QLatin1String("Relay1Time");
    ASSERT_EQ(held, 2);
    std::vector<QString> before;
    for (CMyDlgVP* page : s.Tab().ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            before.push_back(item->m_Value);
    ParamPair third = *PairOf(record, "Relay1Time");
    third.value = QStringLiteral("7");
    third.hasRaw = false;
    record.params.push_back(third);
    EXPECT_FALSE(s.Open(record));
    ASSERT_EQ(s.shell.boxes.Count(), 1u);
    EXPECT_EQ(s.shell.boxes.Last().text, LoadLangString(9863).arg(QStringLiteral("Relay1Time")));
    std::vector<QString> after;
    for (CMyDlgVP* page : s.Tab().ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            after.push_back(item->m_Value);
    EXPECT_EQ(after, before);
}

// Every kind of item that keeps a file's raw finer than it shows it: the raw just past the
// item's limit is refused naming that value, the raw just inside it goes as it is. A typed
// value of exactly that value fares the same.
namespace file_raw_checks {

// A simulated unit and its working and stored images.
struct RawUnit
{
    std::shared_ptr<void> device;
    std::function<std::vector<std::uint16_t>()> stored;
};

template <class Device>
RawUnit MemoryUnit(const QString& ports, const std::function<void(Device&)>& setup = {})
{
    auto device = std::make_shared<Device>(ports, kCom);
    if (setup)
        setup(*device);
    return {device, [device] {
                std::vector<std::uint8_t> bytes = device->Memory().Read(0, kImage);
                const std::vector<std::uint8_t> stored = device->Memory().ReadStored(0, kImage);
                bytes.insert(bytes.end(), stored.begin(), stored.end());
                return std::vector<std::uint16_t>(bytes.begin(), bytes.end());
            }};
}

RawUnit PruvoUnit(const QString& ports)
{
    auto device = std::make_shared<devsim::JaskDevice>(ports, kCom, devsim::JaskDevice::Model::PruvoVorlant);
    return {device, [device] {
                std::vector<std::uint16_t> stored;
                for (std::uint16_t reg = 0; reg < 0x1000; ++reg) {
                    stored.push_back(device->Holding(reg));
                    stored.push_back(device->StoredHolding(reg));
                }
                return stored;
            }};
}

// A Hesk unit whose input and output are set to voltage.
RawUnit HeskVoltageUnit(const QString& ports)
{
    return MemoryUnit<devsim::HeskDevice>(ports, [](devsim::HeskDevice& device) {
        device.Memory().SetU16(hesk::kTypes, hesk::kVoltage << 8 | hesk::kVoltage);
    });
}

struct RawRow
{
    const char* name;
    const char* model;
    std::function<RawUnit(const QString&)> unit;
    const char* key;
    std::int64_t raw;
    const char* shown;  // what the page shows of it
    const char* exact;  // every digit of it
    bool stored;
};

void PrintTo(const RawRow& row, std::ostream* out)
{
    *out << row.name;
}

class FinerRaws : public ::testing::TestWithParam<RawRow>
{
};

TEST_P(FinerRaws, AFilesRawIsCheckedAtItsOwnValueOnEveryKindOfItem)
{
    const RawRow& row = GetParam();
    Session s;
    const RawUnit unit = row.unit(s.shell.installation.PortsFolder());
    ASSERT_NO_FATAL_FAILURE(s.Start(row.model));
    CConfigObjProcess* item = s.Tab().FindParameter(QString::fromLatin1(row.key));
    ASSERT_TRUE(item && item->m_pEdit);
    ParamFileRecord record = s.Saved();
    const std::vector<std::uint16_t> stored = unit.stored();
    ParamPair* pair = PairOf(record, row.key);
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(pair->hasRaw);
    pair->raw = row.raw;
    pair->value = QString::fromLatin1(row.shown);
    ASSERT_TRUE(s.Open(record)) << s.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(item->m_Value, QString::fromLatin1(row.shown));
    ASSERT_EQ(item->FileRawText(), QString::fromLatin1(row.exact));
    EXPECT_EQ(s.Download(), row.stored) << s.shell.boxes.Last().text.toStdString();
    if (row.stored) {
        EXPECT_NE(unit.stored(), stored);
    } else {
        ASSERT_EQ(s.shell.boxes.Count(), 1u);
        const QString text = s.shell.boxes.Last().text;
        EXPECT_TRUE(text.startsWith(item->m_Caption.trimmed())) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(row.exact))) << text.toStdString();
        EXPECT_EQ(unit.stored(), stored);
        EXPECT_EQ(item->m_pEdit->text(), QString::fromLatin1(row.shown));
    }
    // The same value typed fares the same.
    item->m_pEdit->setText(QString::fromLatin1(row.exact));
    EXPECT_EQ(s.Download(), row.stored) << s.shell.boxes.Last().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Items, FinerRaws,
    ::testing::Values(
        // A Modbus register in thousandths shown in tenths (0~10 s).
        RawRow{"Pruvo_PowerupDelay_Over", "Jask-Pruvo-V", &PruvoUnit, "PowerupDelay", 10001, "10.0", "10.001", false},
        RawRow{"Pruvo_PowerupDelay_Inside", "Jask-Pruvo-V", &PruvoUnit, "PowerupDelay", 9999, "10.0", "9.999", true},
        // A Regular register in 1/256 shown in hundredths (-10~10).
        RawRow{"Ostra_TemOffset_Over", "Ostra-R ", [](const QString& p) { return MemoryUnit<devsim::OstraDevice>(p); },
               "TemOffset", 5121, "10.00", "10.00390625", false},
        RawRow{"Ostra_TemOffset_Inside", "Ostra-R ", [](const QString& p) { return MemoryUnit<devsim::OstraDevice>(p); },
               "TemOffset", 5119, "10.00", "9.99609375", true},
        // A Hesk voltage limit in 1/2500 V shown in thousandths (-10~10 V).
        RawRow{"Hesk_InputUpper_Over", "Hesk-V ", &HeskVoltageUnit,
               "InputUpper", 25001, "10.000", "10.0004", false},
        RawRow{"Hesk_InputUpper_Inside", "Hesk-V ", &HeskVoltageUnit,
               "InputUpper", 24999, "10.000", "9.9996", true}),
    [](const ::testing::TestParamInfo<RawRow>& info) { return std::string(info.param.name); });

}  // namespace file_raw_checks
