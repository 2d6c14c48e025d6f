#pragma once
// The Yelvan monitoring page: process value (or input current), output current and the two
// relays' alarm states; buttons switch the cold-junction compensation and release the relays.
#include "lines/common/MonitorPage.h"

class MonitYelvanDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitYelvanDlg(QWidget* parent = nullptr);
    ~MonitYelvanDlg() override;

    bool OnInitDialog() override;

    // The device buttons; false when refused or failed.
    bool OnCompensationSwitch();
    bool OnRelayRelease();

    enum class Quantity { PV, Out, Relay1, Relay2 };
    class CObjValue : public CObjEditProcess
    {
    public:
        explicit CObjValue(Quantity quantity) : m_Quantity(quantity) {}
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        Quantity m_Quantity;
    };

    CObjValue m_PV{Quantity::PV};
    CObjValue m_Out{Quantity::Out};
    CObjValue m_Relay1{Quantity::Relay1};
    CObjValue m_Relay2{Quantity::Relay2};

    QPushButton* CompensationButton() const { return m_pCompensation; }
    QPushButton* ReleaseButton() const { return m_pRelease; }

    static bool s_SelectAll;

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    void OnDestroyPage() override;

private:
    QPushButton* m_pCompensation = nullptr;
    QPushButton* m_pRelease = nullptr;
};
