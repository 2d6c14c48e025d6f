#pragma once
// The Cavel input page: PV unit, sensor and offset of both channels. Every item commits right
// after its own write; a hidden last item commits once more when none of them did, so that the
// device number written on the device-information page is stored too.
#include "framework/ConfigPageBase.h"
#include "lines/cavel/CavelRegisters.h"
#include "lines/common/ComboItems.h"
#include "lines/common/RegisterItems.h"

#include <cstdint>
#include <vector>

// The PV unit codes (register 60) and their texts.
const std::vector<CodeText>& CavelUnitCodes();

class ConfigCavelInputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigCavelInputDlg(QWidget* parent = nullptr);
    ~ConfigCavelInputDlg() override;

    bool OnInitDialog() override;
    bool WriteAll() override;
    // Each value item's write ends with the page's commit.
    bool CommitsEachItem() const override { return true; }

    // The listed sensors: entries 0 to 10 of catalogue group 3 (as many as the data has).
    static std::vector<const GraduationEntry*> ListedSensors();
    // The type byte of a sensor code: 1 for the first three entries of group 0, then 2 for the
    // first eight of group 2 (a code in both gets 1, then 2).
    static std::vector<std::uint8_t> TypeBytes(int code);

    class CObjPvUnit : public CCodeComboItem
    {
    public:
        explicit CObjPvUnit(ConfigCavelInputDlg* page) : m_Page(page) {}
        bool WriteToDevice(CDeviceComm* comm) override;
        // Every listed sensor is a temperature: only the units shown come from a file.
        QStringList OfferedTexts(const FileValueOf& file) const override;
        bool LetterCaseMatters() const override { return true; }

    private:
        ConfigCavelInputDlg* m_Page;
    };
    class CObjGraduation : public CObjComboProcess
    {
    public:
        CObjGraduation(ConfigCavelInputDlg* page, int codeRegister, int typeRegister)
            : m_Page(page), m_CodeRegister(codeRegister), m_TypeRegister(typeRegister)
        {
        }
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ShowValue() override;
        // The code and the type byte: the sensor of the code.
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        void OnChoose();

    private:
        QString TextOf(int code) const;
        ConfigCavelInputDlg* m_Page;
        int m_CodeRegister;
        int m_TypeRegister;
    };
    // -10 to 10, message 3403 "-10~10" and the unit of the sensor in slot 2.
    class CObjTemOffset : public CRegisterFloatItem
    {
    public:
        CObjTemOffset(ConfigCavelInputDlg* page, int address);
        bool WriteToDevice(CDeviceComm* comm) override;

    protected:
        bool CheckLimits(double value) override;

    private:
        ConfigCavelInputDlg* m_Page;
    };
    class CObjCommit : public CObjEditProcess
    {
    public:
        explicit CObjCommit(ConfigCavelInputDlg* page) : m_Page(page) {}
        bool ReadFromDevice(CDeviceComm*) override { return true; }
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override { return true; }

    private:
        ConfigCavelInputDlg* m_Page;
    };

    CObjPvUnit m_PvUnit{this};
    CObjGraduation m_CH1Graduation{this, cavel::kSensorCodeCH1, cavel::kSensorTypeCH1};
    CObjTemOffset m_TemOffsetCH1{this, cavel::kTemOffsetCH1};
    CObjGraduation m_CH2Graduation{this, cavel::kSensorCodeCH2, cavel::kSensorTypeCH2};
    CObjTemOffset m_TemOffsetCH2{this, cavel::kTemOffsetCH2};
    CObjCommit m_DownloadConfirm{this};

private:
    // The item's commit after its writes succeeded.
    bool Commit(CDeviceComm* comm);
    bool m_Committed = false;
};
