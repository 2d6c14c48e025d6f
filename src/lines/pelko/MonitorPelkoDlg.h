#pragma once
// The Nabbit-Pelko monitoring page: the input frequency (Hz or r/min as the device is set), the
// high and low alarm states, the input fault and the relay states. Alarm and fault states colour
// their boxes; the page has no set points and no save. Its state flags are bytes 1 to 3 of
// g_PelkoFlags (byte 0 is the input configuration page's).
#include "lines/common/MonitorPage.h"

class MonitNabbitDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitNabbitDlg(QWidget* parent = nullptr);
    ~MonitNabbitDlg() override;

    bool OnInitDialog() override;
    // Deselect also blanks every value; select ticks the hidden relay-2 box too.
    void OnSelectAll() override;

    enum class Quantity { Frequency, HighAlarm, LowAlarm, InputFault, Relay1, Relay2 };
    class CObjValue : public CObjEditProcess
    {
    public:
        explicit CObjValue(Quantity quantity) : m_Quantity(quantity) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool SetHighlight(bool on) override;

    private:
        bool ReadFrequency(CDeviceComm* comm);
        Quantity m_Quantity;
    };

    CObjValue m_InputFreq{Quantity::Frequency};
    CObjValue m_High{Quantity::HighAlarm};
    CObjValue m_Low{Quantity::LowAlarm};
    CObjValue m_Error{Quantity::InputFault};
    CObjValue m_Relay1{Quantity::Relay1};
    CObjValue m_Relay2{Quantity::Relay2};

    static bool s_SelectAll;

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Ticks and enables, or unticks and disables, every value by the flag.
    void ApplySelectAll();
};
