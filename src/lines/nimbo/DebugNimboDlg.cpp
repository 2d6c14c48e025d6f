/*
 * Builds a page of four read-back rows, two for input points and two for output points, with an
 * upload bar below. Each item gets the address of its float register before its row is laid out.
 */
#include "lines/nimbo/DebugNimboDlg.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"

DebugNimboGetParaDlg::DebugNimboGetParaDlg(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

DebugNimboGetParaDlg::~DebugNimboGetParaDlg() = default;

bool DebugNimboGetParaDlg::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3800);
    m_Group.m_Items.clear();
    // The addresses are those of kCaliRtd, kCaliMV, kCaliOut4mA and kCaliOut20mA in
    // NimboRegisters.h, so keep both in step.
    m_Rtd.SetReader(FloatReader(92));
    m_MV.SetReader(FloatReader(84));
    m_4mA.SetReader(FloatReader(36));
    m_20mA.SetReader(FloatReader(40));

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    layout.AddReadBack(this, m_Rtd, ItemDecl("DebugRtd", 3809).Label(QString::fromUtf8("RTD：")));
    layout.AddReadBack(this, m_MV, ItemDecl("DebugMV", 3810).Label(QString::fromUtf8("mV：")));
    layout.AddReadBack(this, m_4mA, ItemDecl("Debug4mA", 3811).Label(QString::fromUtf8("4mA：")));
    layout.AddReadBack(this, m_20mA, ItemDecl("Debug20mA", 3812).Label(QString::fromUtf8("20mA：")));
    layout.AddUploadBar(this, 3804);
    return true;
}
