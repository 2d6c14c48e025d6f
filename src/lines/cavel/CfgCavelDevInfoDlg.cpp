/*
 * Builds the Cavel device-information page: the device number as an editable row, the firmware
 * version as a read-only one, and a calibration date that is a bare widget. The two items bring
 * their own register addresses, so the page only names its group and lays out the rows.
 */
#include "lines/cavel/CfgCavelDevInfoDlg.h"

#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"

#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>

CfgCavelDevInfoDlg::CfgCavelDevInfoDlg(QWidget* parent) : CMyDlgVP(187, parent) {}

CfgCavelDevInfoDlg::~CfgCavelDevInfoDlg() = default;

bool CfgCavelDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits));
    layout.Add(this, m_DevSoftVer, ItemDecl("DevSoftVer", 3165, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    // The calibration date has no item: no tree line, no transfer, no parameter-file value.
    const int row = layout.Rows();
    layout.Grid()->addWidget(
        new QLabel(LanguageIsEnglish() ? QStringLiteral("Calibration date:") : QString::fromUtf8("检验日期："), this),
        row, 0);
    // The date comes from the computer's clock each time the page is built, not from the device.
    m_pCalibrationDate = new QDateEdit(QDate::currentDate(), this);
    m_pCalibrationDate->setCalendarPopup(true);
    layout.Grid()->addWidget(m_pCalibrationDate, row, 1);
    SelectAll(true);
    return true;
}
