#pragma once
// The Wend input pages (input 1 and, on two-input models, input 2): sensor, PV unit, offset (or
// resistance offset on resistance inputs), range and the CJC switch. Each page checks its range
// against the sensor it last read, chose or took from a file; that sensor is also published in
// selected-sensor slot 4 for the relay pages (the last one of either page wins there).
#include "config/SensorRecords.h"
#include "framework/ConfigPageBase.h"
#include "lines/wend/WendItems.h"
#include "lines/wend/WendRegisters.h"

class CWendInputPage : public CMyDlgVP
{
    Q_OBJECT
public:
    CWendInputPage(const wend::Input& registers, bool second, QWidget* parent = nullptr);
    ~CWendInputPage() override;

    bool OnInitDialog() override;
    bool ValidateAll() override;

    // The sensor the unit holds at one input, for what another tab stores against it (the
    // monitoring range): as the shown input page of that input last saw it (an upload, a
    // confirmed download), else read from the unit now; null when that read fails or names no
    // listed sensor. With no input page shown, the sensor slot as it stands.
    static const GraduationEntry* UnitSensor(CDeviceComm* comm, bool second);
    // The unit codes of both inputs, in code order.
    static const std::vector<CodeText>& UnitCodes();
    // Page 1's unit list by the sensor type.
    static QStringList UnitList();

    class CObjGraduation : public CObjComboProcess
    {
    public:
        explicit CObjGraduation(CWendInputPage* page) : m_Page(page) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ShowValue() override;
        // Either byte: the sensor both bytes make, the other as recorded.
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        // The user's choice: the entry at the list's index becomes the page's sensor.
        void OnChoose();
        const GraduationEntry* EntryNamed(const QString& text) const;
        // The code the unit holds at this input's sensor bytes, and the listed entry of a code.
        bool ReadCode(CDeviceComm* comm, int* code) const;
        static const GraduationEntry* EntryOfCode(int code);

    private:
        CWendInputPage* m_Page;
    };
    class CObjPvUnit : public CCodeComboItem
    {
    public:
        explicit CObjPvUnit(CWendInputPage* page) : m_Page(page) {}
        bool ShowValue() override;
        // The model's sensor type fixes the units shown; no other comes from a file.
        QStringList OfferedTexts(const FileValueOf& file) const override;
        bool LetterCaseMatters() const override { return true; }

    private:
        CWendInputPage* m_Page;
    };
    class CObjTemOffset : public CRegisterFloatItem
    {
    };
    class CObjResisOffset : public CRegisterFloatItem
    {
    };
    // TemUpper and TemLower; on input 2 within the page's sensor (caption, 3422, sensor).
    class CObjRange : public CRegisterFloatItem
    {
    public:
        explicit CObjRange(CWendInputPage* page) : m_Page(page) {}

    protected:
        bool CheckLimits(double value) override;

    private:
        CWendInputPage* m_Page;
    };
    class CObjSwitchCJC : public CSwitchCjcItem
    {
    public:
        explicit CObjSwitchCJC(int address) : CSwitchCjcItem(address) {}
    };

    CObjGraduation m_Graduation{this};
    CObjPvUnit m_PvUnit{this};
    CObjTemOffset m_TemOffset;
    CObjResisOffset m_ResisOffset;
    CObjRange m_TemUpper{this};
    CObjRange m_TemLower{this};
    CObjSwitchCJC m_SwitchCJC{0};

    // The sensor this page last read, chose or took from a file (empty after each start).
    GraduationEntry m_Sensor;

private:
    void Publish(const GraduationEntry& entry);
    void Relabel(const QString& unit);
    bool ValidateFirst();
    bool ValidateSecond();

    wend::Input m_Registers;
    bool m_Second;
};

class ConfigWendInputInfoDlg : public CWendInputPage
{
    Q_OBJECT
public:
    explicit ConfigWendInputInfoDlg(QWidget* parent = nullptr);
    ~ConfigWendInputInfoDlg() override;
};

class ConfigWendInputInfoDlg2 : public CWendInputPage
{
    Q_OBJECT
public:
    explicit ConfigWendInputInfoDlg2(QWidget* parent = nullptr);
    ~ConfigWendInputInfoDlg2() override;
};
