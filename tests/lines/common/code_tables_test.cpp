// The alarm and diagnosis code tables in both languages.
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "lines/common/CodeTables.h"
#include "platform/LanguageModule.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Holds both language modules, so a test can compare one code's text in either language. Each test
// starts in English. The modules belong to the fixture while the global only points at the current
// one, which is why TearDown takes it back before they go.
class CodeTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(english.Load(QStringLiteral("English"), QCoreApplication::applicationDirPath()));
        ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
        Use(true);
    }
    void TearDown() override
    {
        SetResourceModule(nullptr);
        g_LocalEntry.typeOfLanguadge.clear();
    }
    // The language is kept in two globals, the resource module and the language name. Both change
    // together here, so that a text taken through either one comes out in the same language.
    void Use(bool inEnglish)
    {
        SetResourceModule(inEnglish ? &english : &chinese);
        g_LocalEntry.typeOfLanguadge = inEnglish ? QStringLiteral("English") : QStringLiteral("Chinese");
    }
    LanguageModule english;
    LanguageModule chinese;
};

struct AlarmRow
{
    AlarmTable table;
    unsigned code;
    const char* english;
    const char* chinese;
};

}  // namespace

TEST_F(CodeTables, AlarmCodesInBothLanguages)
{
    // From 256 on, TwoChannel's known codes in these rows carry a state per channel: the high
    // byte's upper hex digit is channel 1, the lower one channel 2, with 1 for the upper limit and
    // 2 for the lower. 4608 is 0x1200, so channel 1 is over its upper limit and channel 2 under
    // its lower. The match is on the whole code: 4353 is 0x1101 and is unknown, as is 0x3300.
    const AlarmRow rows[] = {
        {AlarmTable::Main, 0, "NORMAL", "正常"},
        {AlarmTable::Main, 4, "InputShortPt100", "冷端Pt100短路"},
        {AlarmTable::Main, 5, "OverUpperlimit", "上限告警"},
        {AlarmTable::Main, 11, "OutflowDown", "查表下限溢出"},
        {AlarmTable::Main, 12, "Unknown", "未知"},
        {AlarmTable::Main, 256, "Unknown", "未知"},  // combination codes are the Dorsalo's only
        {AlarmTable::Main, 65535, "Unknown", "未知"},
        {AlarmTable::TwoChannel, 3, "InputShort", "输入短路"},
        {AlarmTable::TwoChannel, 5, "Unknown", "未知"},
        {AlarmTable::TwoChannel, 6, "Unknown", "未知"},
        {AlarmTable::TwoChannel, 7, "UnderflowPt100", "冷端下限溢出"},
        {AlarmTable::TwoChannel, 256, "NormalCH1UpperCH2", "CH1正常，CH2上限告警"},
        {AlarmTable::TwoChannel, 4352, "Upper CH1CH2", "上限告警(两路同时报警)"},
        {AlarmTable::TwoChannel, 4353, "Unknown", "未知"},
        {AlarmTable::TwoChannel, 4608, "UpperCH1LowerCH2", "CH1上限告警，CH2下限报警"},
        {AlarmTable::TwoChannel, 8448, "LowerCH1UpperCH2", "CH1下限报警，CH2上限告警"},
        {AlarmTable::TwoChannel, 8704, "Lower CH1CH2", "下限告警(两路同时报警)"},
        {AlarmTable::TwoChannel, 0x3300, "Unknown", "未知"},
        {AlarmTable::Wend, 1, "InputBreak", "输入断线"},
        {AlarmTable::Wend, 2, "InputBreak", "输入断线"},
        {AlarmTable::Wend, 3, "InputShort", "输入短路"},
        {AlarmTable::Wend, 8, "OverflowPt100", "冷端上限溢出"},
        {AlarmTable::Wend, 11, "OutflowDown", "查表下限溢出"},
        {AlarmTable::Wend, 12, "Unknown", "未知"},
        {AlarmTable::Wend, 255, "Unknown", "未知"},
    };
    for (const AlarmRow& row : rows) {
        Use(true);
        EXPECT_EQ(AlarmCodeText(row.table, row.code), QString::fromUtf8(row.english)) << row.code;
        Use(false);
        EXPECT_EQ(AlarmCodeText(row.table, row.code), QString::fromUtf8(row.chinese)) << row.code;
    }
    // Wend's code 0 has no text: the item shows its value.
    EXPECT_TRUE(AlarmCodeText(AlarmTable::Wend, 0).isNull());
    // Any language setting other than "English" is Chinese.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("english");
    // The name is matched with its case, so "english" counts as a different setting.
    EXPECT_EQ(AlarmCodeText(AlarmTable::Main, 0), QString::fromUtf8("正常"));
    // Not the unit-code fallback.
    Use(true);
    EXPECT_NE(AlarmCodeText(AlarmTable::Main, 99), QStringLiteral("Unkown"));
}

TEST_F(CodeTables, DiagnosisCodesNameTheirStrings)
{
    // The rows sit at the ends of runs in which the id grows with the code, and at the gaps
    // between them. For Brennik, 4 and 21 give 4091 and 4108, both code + 4087, while 31 and 48
    // give 4109 and 4126, both code + 4078; 22 and 30 lie in the gap. Dorsalo's runs are
    // interrupted by ids from another range: 31 gives 3726 and 34 gives 3727, with 3781 and 3782
    // for 32 and 33 between them.
    const struct
    {
        DiagnosisTable table;
        unsigned code;
        int id;  // 0: fallback
    } rows[] = {
        {DiagnosisTable::Brennik, 0, 3705},  {DiagnosisTable::Brennik, 1, 4127},
        {DiagnosisTable::Brennik, 2, 4090},  {DiagnosisTable::Brennik, 3, 0},
        {DiagnosisTable::Brennik, 4, 4091},  {DiagnosisTable::Brennik, 5, 4092},
        {DiagnosisTable::Brennik, 21, 4108}, {DiagnosisTable::Brennik, 22, 0},
        {DiagnosisTable::Brennik, 25, 0},    {DiagnosisTable::Brennik, 30, 0},
        {DiagnosisTable::Brennik, 31, 4109}, {DiagnosisTable::Brennik, 40, 4118},
        {DiagnosisTable::Brennik, 48, 4126}, {DiagnosisTable::Brennik, 49, 0},
        {DiagnosisTable::Brennik, 65535, 0},
        {DiagnosisTable::Dorsalo, 0, 3705},  {DiagnosisTable::Dorsalo, 1, 0},
        {DiagnosisTable::Dorsalo, 2, 3716},  {DiagnosisTable::Dorsalo, 3, 4090},
        {DiagnosisTable::Dorsalo, 4, 0},     {DiagnosisTable::Dorsalo, 5, 4091},
        {DiagnosisTable::Dorsalo, 6, 3717},  {DiagnosisTable::Dorsalo, 7, 3780},
        {DiagnosisTable::Dorsalo, 8, 4094},  {DiagnosisTable::Dorsalo, 22, 4108},
        {DiagnosisTable::Dorsalo, 23, 3718}, {DiagnosisTable::Dorsalo, 31, 3726},
        {DiagnosisTable::Dorsalo, 32, 3781}, {DiagnosisTable::Dorsalo, 33, 3782},
        {DiagnosisTable::Dorsalo, 34, 3727}, {DiagnosisTable::Dorsalo, 35, 0},
        {DiagnosisTable::Dorsalo, 40, 0},    {DiagnosisTable::Dorsalo, 41, 3730},
        {DiagnosisTable::Dorsalo, 62, 3751}, {DiagnosisTable::Dorsalo, 63, 3783},
        {DiagnosisTable::Dorsalo, 64, 3784}, {DiagnosisTable::Dorsalo, 65, 3752},
        {DiagnosisTable::Dorsalo, 66, 3753}, {DiagnosisTable::Dorsalo, 67, 0},
        {DiagnosisTable::Dorsalo, 70, 0},    {DiagnosisTable::Dorsalo, 71, 3756},
        {DiagnosisTable::Dorsalo, 92, 3777}, {DiagnosisTable::Dorsalo, 93, 3785},
        {DiagnosisTable::Dorsalo, 94, 3786}, {DiagnosisTable::Dorsalo, 95, 3778},
        {DiagnosisTable::Dorsalo, 96, 3779}, {DiagnosisTable::Dorsalo, 97, 0},
        {DiagnosisTable::Dorsalo, 65535, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DiagnosisStringId(row.table, row.code), row.id) << row.code;
        for (bool inEnglish : {true, false}) {
            Use(inEnglish);
            const QString expected = row.id ? LoadLangString(row.id)
                                            : (inEnglish ? QStringLiteral("Unknown") : QString::fromUtf8("未知"));
            // A missing string could come back empty on both sides and make the next comparison
            // pass, so the expected text must itself hold something.
            EXPECT_FALSE(expected.isEmpty()) << row.id;
            EXPECT_EQ(DiagnosisCodeText(row.table, row.code), expected) << row.code;
        }
    }
}

TEST_F(CodeTables, EveryDiagnosisStringIsUsedOnceAndExists)
{
    std::map<int, int> brennik;
    std::set<int> dorsalo;
    // The range runs past 65535, so a code cut to 16 bits would show: 65537 would act as 1 and
    // count Brennik's 4127 twice.
    for (unsigned code = 0; code < 70000; ++code) {
        if (const int id = DiagnosisStringId(DiagnosisTable::Brennik, code))
            ++brennik[id];
        if (const int id = DiagnosisStringId(DiagnosisTable::Dorsalo, code)) {
            EXPECT_TRUE(dorsalo.insert(id).second) << id;
        }
    }
    // Indexing the map adds a zero count for an id that was never seen, so a missing one fails
    // here. The 38 ids from 4090 to 4127 are therefore all keys afterwards, and with 3705 the size
    // must be 39; an id outside the range would make it larger.
    for (int id = 4090; id <= 4127; ++id)
        EXPECT_EQ(brennik[id], 1) << id;
    EXPECT_EQ(brennik.size(), 39u);  // and 3705
    std::set<int> all(dorsalo);
    for (const auto& [id, uses] : brennik)
        all.insert(id);
    // The set joins both tables, which share ids such as 3705 and 4108, so each string is looked
    // up once per language.
    for (int id : all) {
        EXPECT_FALSE(english.String(id).isEmpty()) << id;
        EXPECT_FALSE(chinese.String(id).isEmpty()) << id;
    }
}

TEST_F(CodeTables, TheMonitoringPagesStringsExistInBothLanguages)
{
    const int ids[] = {3053, 3054, 3163, 3182, 3183, 3184, 3303, 3304, 3314, 3322, 3323, 3419, 3420, 3481, 3553,
                       3601, 3605, 3606, 3607, 3608, 3613, 3614, 3615, 3616, 3618, 3619, 3620, 3621, 3636, 3639, 3640, 3641, 3642, 3643, 3644, 3649, 3703, 3704, 3705, 3706, 3707, 3708, 3709, 3622,
                       3623, 3624, 3631, 3632, 3634, 3635, 3638, 3647, 3648, 3702, 3800, 3830, 4080, 4086,
                       3220, 3221, 3414, 3602, 3609, 3611, 3628, 3629, 4087, 4089, 4200, 4213, 4214, 4217, 4218, 4219, 4220, 4221, 4222, 4223, 4224, 4225,
                       4226, 4227, 4228, 4229, 4230, 4232, 4233, 4234, 4240, 4241, 4242, 4243, 4244, 4245, 4246, 4247, 9103};
    // The modules are asked directly, so the result does not depend on the language Use() last
    // set.
    for (int id : ids) {
        EXPECT_FALSE(english.String(id).isEmpty()) << id;
        EXPECT_FALSE(chinese.String(id).isEmpty()) << id;
    }
}
