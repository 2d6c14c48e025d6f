#include "automation/AutoSetDlg.h"

AutoSetQarvMultimeterDlg::AutoSetQarvMultimeterDlg(QWidget* parent)
    : CPageDialog(kTemplateId, parent)
{
}

AutoSetQarvUdpSetDlg::AutoSetQarvUdpSetDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

CAutoSetDlg::CAutoSetDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

CAutoSetDlg::~CAutoSetDlg() = default;

bool CAutoSetDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    m_MultimeterFrame = new QWidget(this);
    m_MultimeterFrame->setGeometry(4, 6, 440, 410);
    m_MultimeterFrame->hide();
    m_UdpFrame = new QWidget(this);
    m_UdpFrame->setGeometry(450, 6, 440, 410);
    m_UdpFrame->hide();
    return true;
}

void CAutoSetDlg::OnDestroyPage()
{
    // The set-up pages are members: take them out of our window before it goes.
    DestroyPages();
    m_MultimeterPage.setParent(nullptr);
    m_UdpPage.setParent(nullptr);
    m_MultimeterFrame = nullptr;
    m_UdpFrame = nullptr;
}

void CAutoSetDlg::CreatePages()
{
    m_MultimeterPage.Create(this);
    m_UdpPage.Create(this);
    if (m_MultimeterFrame)
        m_MultimeterPage.setGeometry(m_MultimeterFrame->geometry());
    if (m_UdpFrame)
        m_UdpPage.setGeometry(m_UdpFrame->geometry());
    m_MultimeterPage.show();
    m_UdpPage.show();
}

void CAutoSetDlg::DestroyPages()
{
    m_MultimeterPage.DestroyPage();
    m_UdpPage.DestroyPage();
}
