#pragma once
// The code tables of the register-framing lines: the alarm codes (main table, the Dorsalo's
// two-channel variant, the Wend's byte variant) and the diagnosis codes of the Brennik and
// Dorsalo lines, with the value items that read and show them. Monitoring and calibration pages
// of every line use these; a page only names the register and the table.
#include "framework/ParamObjects.h"

#include <QString>
#include <cstdint>

enum class AlarmTable {
    Main,        // codes 0 to 11
    TwoChannel,  // Dorsalo: 5 and 6 unknown, eight combination codes of both channels' limits
    Wend,        // one byte per input: 0 = no alarm, 1 and 2 = input break
};

enum class DiagnosisTable { Brennik, Dorsalo };

// The text of an alarm code in the current language ("Unknown"/"未知" for a code without a
// row). The Wend table gives a null text for code 0: the caller shows its value instead.
QString AlarmCodeText(AlarmTable table, unsigned code);
// The text of a diagnosis code: a language string, or "Unknown"/"未知" for a code without one.
QString DiagnosisCodeText(DiagnosisTable table, unsigned code);
// The language string id of a diagnosis code; 0 when the code has none.
int DiagnosisStringId(DiagnosisTable table, unsigned code);

// "Unknown" / "未知" by the language setting.
QString UnknownCodeText();

// An alarm state read as a 16-bit register (command 22) and shown as its text. A failed read
// leaves the text as it was.
class CAlarmCodeItem : public CObjEditProcess
{
public:
    void SetRegister(int address, AlarmTable table = AlarmTable::Main)
    {
        m_Address = address;
        m_Table = table;
    }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm*) override { return true; }

protected:
    int m_Address = 0;
    AlarmTable m_Table = AlarmTable::Main;
};

// A diagnosis code read as a 16-bit register (command 22) and shown as its text.
class CDiagnosisCodeItem : public CObjEditProcess
{
public:
    void SetRegister(int address, DiagnosisTable table)
    {
        m_Address = address;
        m_Table = table;
    }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm*) override { return true; }

protected:
    int m_Address = 0;
    DiagnosisTable m_Table = DiagnosisTable::Brennik;
};
