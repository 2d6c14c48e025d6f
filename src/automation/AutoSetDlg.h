#pragma once
// The automatic-calibration tab: holds the multimeter and UDP set-up pages, which it creates
// on its two frames once communication has started.
#include "framework/PageBase.h"

// Set-up of the reference multimeter (port, meter type, communication test).
class AutoSetQarvMultimeterDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 143;
    explicit AutoSetQarvMultimeterDlg(QWidget* parent = nullptr);
};

// Set-up of the UDP links (control system's address and ports).
class AutoSetQarvUdpSetDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 158;
    explicit AutoSetQarvUdpSetDlg(QWidget* parent = nullptr);
};

class CAutoSetDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;

    explicit CAutoSetDlg(QWidget* parent = nullptr);
    ~CAutoSetDlg() override;

    // Creates both set-up pages on their frames (1404 and 1405).
    virtual void CreatePages();
    // Takes down the windows of both set-up pages when they exist.
    virtual void DestroyPages();

    AutoSetQarvMultimeterDlg& MultimeterPage() { return m_MultimeterPage; }
    AutoSetQarvUdpSetDlg& UdpPage() { return m_UdpPage; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;

private:
    AutoSetQarvMultimeterDlg m_MultimeterPage;
    AutoSetQarvUdpSetDlg m_UdpPage;
    QWidget* m_MultimeterFrame = nullptr;
    QWidget* m_UdpFrame = nullptr;
};
