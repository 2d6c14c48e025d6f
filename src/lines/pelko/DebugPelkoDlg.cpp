/*
 * Shows three output calibration words, registers 658, 660 and 662, as plain decimal numbers;
 * OnInitDialog gives each item a reader for its own register before the item is laid out.
 */
#include "lines/pelko/DebugPelkoDlg.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/Numbers.h"

namespace {

// The reader captures the address by value, so it stays valid after this function returns. A
// failed read returns false and leaves the text as it was.
CReadBackItem::Reader Word(int address)
{
    return [=](CDeviceComm& comm, QString& text) {
        int raw = 0;
        if (!ReadRegularU16(comm, address, &raw))
            return false;
        text = CFormat("%d", raw);
        return true;
    };
}

}  // namespace

CDebugNabbitGetPara::CDebugNabbitGetPara(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

CDebugNabbitGetPara::~CDebugNabbitGetPara() = default;

bool CDebugNabbitGetPara::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(4200);
    m_Group.m_Items.clear();
    m_0mA.SetReader(Word(658));
    m_4mA.SetReader(Word(660));
    m_20mA.SetReader(Word(662));
    PageLayout layout(this);
    layout.AddReadBack(this, m_0mA, ItemDecl("Debug0mA", 3196).Label(QStringLiteral("0mA")));
    layout.AddReadBack(this, m_4mA, ItemDecl("Debug4mA", 3811).Label(QStringLiteral("4mA")));
    layout.AddReadBack(this, m_20mA, ItemDecl("Debug20mA", 3812).Label(QStringLiteral("20mA")));
    layout.AddUploadBar(this, 3804);
    return true;
}
