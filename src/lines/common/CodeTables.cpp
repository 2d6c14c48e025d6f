/*
 * Turns alarm and diagnosis codes from device registers into texts in the current language. Alarm
 * texts are held here in both languages, while diagnosis codes are mapped to string ids for
 * LoadLangString. The two item classes read a 16-bit code and hand it to these lookups with their
 * choice of table. A code without an entry yields the unknown text and not a failed read.
 */
#include "lines/common/CodeTables.h"

#include "comm/DeviceComm.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"

#include <array>

namespace {

struct CodeText
{
    unsigned code;
    const char* english;
    const char* chinese;
};

constexpr std::array<CodeText, 12> kMainAlarms{{
    {0, "NORMAL", "正常"},
    {1, "InputBreakCH1", "输入CH1断线"},
    {2, "InputBreakCH2", "输入CH2断线"},
    {3, "InputShort", "输入短路"},
    {4, "InputShortPt100", "冷端Pt100短路"},
    {5, "OverUpperlimit", "上限告警"},
    {6, "OverLowerlimit", "下限告警"},
    {7, "UnderflowPt100", "冷端下限溢出"},
    {8, "OverflowPt100", "冷端上限溢出"},
    {9, "FAULT", "计算故障"},
    {10, "OutflowUp", "查表上限溢出"},
    {11, "OutflowDown", "查表下限溢出"},
}};

// Channel 1's limit state in bits 12-13, channel 2's in bits 8-9; only these values have rows.
constexpr std::array<CodeText, 8> kCombinedLimitAlarms{{
    {0x0100, "NormalCH1UpperCH2", "CH1正常，CH2上限告警"},
    {0x0200, "NormalCH1LowerCH2", "CH1正常，CH2下限告警"},
    {0x1000, "UpperCH1NormalCH2", "CH1上限告警，CH2正常"},
    {0x1100, "Upper CH1CH2", "上限告警(两路同时报警)"},
    {0x1200, "UpperCH1LowerCH2", "CH1上限告警，CH2下限报警"},
    {0x2000, "LowerCH1NormalCH2", "CH1下限报警，CH2正常"},
    {0x2100, "LowerCH1UpperCH2", "CH1下限报警，CH2上限告警"},
    {0x2200, "Lower CH1CH2", "下限告警(两路同时报警)"},
}};

QString Pick(bool english, const CodeText& row)
{
    return QString::fromUtf8(english ? row.english : row.chinese);
}

// Null means that the code has no row, which lets AlarmCodeText go on to another table or to the
// unknown text.
template <std::size_t N>
const CodeText* Find(const std::array<CodeText, N>& table, unsigned code)
{
    for (const CodeText& row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

QString Unknown(bool english)
{
    return english ? QStringLiteral("Unknown") : QString::fromUtf8("未知");
}

// Within a run the id keeps a fixed distance from the code: 4 to 21 give 4091 to 4108, and 31 to
// 48 give 4109 to 4126. Codes between the runs, such as 3 or 25, give 0, which means no text.
int BrennikDiagnosisId(unsigned code)
{
    if (code == 0)
        return 3705;
    if (code == 1)
        return 4127;
    if (code == 2)
        return 4090;
    if (code >= 4 && code <= 21)
        return int(4087 + code);
    if (code >= 31 && code <= 48)
        return int(4078 + code);
    return 0;
}

int DorsaloDiagnosisId(unsigned code)
{
    struct Run
    {
        unsigned first, last;
        int firstId;
    };
    // Each run is its first code, its last code (included) and the id of the first. Code 10 lies
    // in 8 to 22 and gives 4094 + 2 = 4096. The runs do not overlap, and gaps such as 35 to 40 end
    // in 0.
    static constexpr std::array<Run, 21> kRuns{{
        {0, 0, 3705},    {2, 2, 3716},    {3, 3, 4090},    {5, 5, 4091},    {6, 6, 3717},
        {7, 7, 3780},    {8, 22, 4094},   {23, 31, 3718},  {32, 32, 3781},  {33, 33, 3782},
        {34, 34, 3727},  {41, 62, 3730},  {63, 63, 3783},  {64, 64, 3784},  {65, 65, 3752},
        {66, 66, 3753},  {71, 92, 3756},  {93, 93, 3785},  {94, 94, 3786},  {95, 95, 3778},
        {96, 96, 3779},
    }};
    for (const Run& run : kRuns)
        if (code >= run.first && code <= run.last)
            return run.firstId + int(code - run.first);
    return 0;
}

}  // namespace

QString UnknownCodeText()
{
    return Unknown(LanguageIsEnglish());
}

QString AlarmCodeText(AlarmTable table, unsigned code)
{
    const bool english = LanguageIsEnglish();
    switch (table) {
    case AlarmTable::Main:
        break;
    case AlarmTable::TwoChannel:
        // Stopped here because the main table below has rows for 5 and 6 that do not say which
        // channel is meant.
        if (code == 5 || code == 6)
            return Unknown(english);
        // In 0x1200, bits 12-13 hold 1 (channel 1 high) and bits 8-9 hold 2 (channel 2 low). Codes
        // without a row here, such as 0 or 1, go on to the main table.
        if (const CodeText* row = Find(kCombinedLimitAlarms, code))
            return Pick(english, *row);
        break;
    case AlarmTable::Wend:
        // Here 0 gives an empty text, not NORMAL, and 1 and 2 share a text that names no channel.
        if (code == 0)
            return QString();
        if (code == 1 || code == 2)
            return english ? QStringLiteral("InputBreak") : QString::fromUtf8("输入断线");
        break;
    }
    if (const CodeText* row = Find(kMainAlarms, code))
        return Pick(english, *row);
    return Unknown(english);
}

int DiagnosisStringId(DiagnosisTable table, unsigned code)
{
    return table == DiagnosisTable::Brennik ? BrennikDiagnosisId(code) : DorsaloDiagnosisId(code);
}

QString DiagnosisCodeText(DiagnosisTable table, unsigned code)
{
    const int id = DiagnosisStringId(table, code);
    return id ? LoadLangString(id) : UnknownCodeText();
}

bool CAlarmCodeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t code = 0;
    // A failed read leaves the previous text in m_Value.
    if (!comm || !comm->ReadU16(m_Address, 22, &code))
        return false;
    m_Value = AlarmCodeText(m_Table, code);
    return true;
}

bool CDiagnosisCodeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t code = 0;
    if (!comm || !comm->ReadU16(m_Address, 22, &code))
        return false;
    m_Value = DiagnosisCodeText(m_Table, code);
    return true;
}
