/*
 * Builds the read-back page in two passes: each item first gets a reader for its register and data
 * kind (float, checksum or switch), then a caption and a place in the layout. The addresses match
 * the calibration registers set up in SetBrennikCalibrateDlg.cpp, so a moved register must be
 * changed in both places.
 */
#include "lines/brennik/DebugBrennikDlg.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"

DebugBrennikGetParaDlg::DebugBrennikGetParaDlg(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

DebugBrennikGetParaDlg::~DebugBrennikGetParaDlg() = default;

bool DebugBrennikGetParaDlg::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_Rtd.SetReader(FloatReader(74));
    m_MV.SetReader(FloatReader(66));
    m_4mA.SetReader(FloatReader(18));
    m_20mA.SetReader(FloatReader(22));
    m_MasterVcc12V.SetReader(FloatReader(90));
    m_MasterVcc3V.SetReader(FloatReader(94));
    // These are the registers the calibration page writes its checksums to; that page reads them
    // from 188 and 190 instead.
    m_MasterFlashCRC.SetReader(ChecksumReader(102));
    m_SlaverFlashCRC.SetReader(ChecksumReader(104));
    m_DiagnoseSwitch.SetReader(SwitchReader(98));

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    // Label() gives these four rows their text directly; the supply, checksum and switch rows rely
    // on their caption numbers alone.
    layout.AddReadBack(this, m_Rtd, ItemDecl("DebugRtd", 3809).Label(QString::fromUtf8("RTD：")));
    layout.AddReadBack(this, m_MV, ItemDecl("DebugMV", 3810).Label(QString::fromUtf8("mV：")));
    layout.AddReadBack(this, m_4mA, ItemDecl("Debug4mA", 3811).Label(QString::fromUtf8("4mA：")));
    layout.AddReadBack(this, m_20mA, ItemDecl("Debug20mA", 3812).Label(QString::fromUtf8("20mA：")));
    layout.AddReadBack(this, m_MasterVcc12V, ItemDecl("DebugMasterVcc12V", 3832));
    layout.AddReadBack(this, m_MasterVcc3V, ItemDecl("DebugMasterVcc3.3V", 3833));
    layout.AddReadBack(this, m_MasterFlashCRC, ItemDecl("DebugMasterFlashCRC", 3834));
    layout.AddReadBack(this, m_SlaverFlashCRC, ItemDecl("DebugSlaverFlashCRC", 3835));
    layout.AddReadBack(this, m_DiagnoseSwitch, ItemDecl("DebugDiagnoseSwitch", 3836));
    layout.AddUploadBar(this, 3804);
    return true;
}
