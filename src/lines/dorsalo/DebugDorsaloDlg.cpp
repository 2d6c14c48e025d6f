/*
 * Shows stored calibration points and the diagnosis switch as read-back rows. OnInitDialog first
 * gives each item a reader bound to one register, then lays the item out, and ends with the upload
 * bar. The float addresses are the ones the calibration page gives its points, so a change to one
 * belongs in both.
 */
#include "lines/dorsalo/DebugDorsaloDlg.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"

DebugDorsaloGetParaDlg::DebugDorsaloGetParaDlg(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

DebugDorsaloGetParaDlg::~DebugDorsaloGetParaDlg() = default;

bool DebugDorsaloGetParaDlg::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_Rtd.SetReader(FloatReader(136));
    m_MV.SetReader(FloatReader(140));
    m_4mACH1.SetReader(FloatReader(212));
    m_20mACH1.SetReader(FloatReader(216));
    m_4mACH2.SetReader(FloatReader(180));
    m_20mACH2.SetReader(FloatReader(184));
    m_DiagnoseSwitch.SetReader(SwitchReader(312));

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    layout.AddReadBack(this, m_Rtd, ItemDecl("DebugRtd", 3809).Label(QString::fromUtf8("RTD：")));
    layout.AddReadBack(this, m_MV, ItemDecl("DebugMV", 3810).Label(QString::fromUtf8("mV：")));
    layout.AddReadBack(this, m_4mACH1, ItemDecl("Debug4mA", 3811).Label(QString::fromUtf8("CH1 4mA：")));
    layout.AddReadBack(this, m_20mACH1, ItemDecl("Debug20mA", 3812).Label(QString::fromUtf8("CH1 20mA：")));
    // CH2 reuses the keys and caption ids of CH1; the label and the reader's register tell the
    // rows apart.
    layout.AddReadBack(this, m_4mACH2, ItemDecl("Debug4mA", 3811).Label(QString::fromUtf8("CH2 4mA：")));
    layout.AddReadBack(this, m_20mACH2, ItemDecl("Debug20mA", 3812).Label(QString::fromUtf8("CH2 20mA：")));
    layout.AddReadBack(this, m_DiagnoseSwitch, ItemDecl("DebugDiagnoseSwitch", 3836));
    layout.AddUploadBar(this, 3804);
    return true;
}
