/*
 * Shows a Lumbo device's calibration words, one row per point, and lets a combo beside the input
 * and each channel switch between current and voltage points. OnInitDialog gives the items their
 * readers, builds rows for the channels the selected version offers and connects the combos. The
 * row label is the shared state: a combo handler only rewrites it, and the reader compares it when
 * a read runs to pick the register. Switching a combo therefore changes what the next read
 * fetches.
 */
#include "lines/lumbo/DebugLumboDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QGridLayout>

namespace {

// The input's reader looks for exactly this text, so SetReader and the combo handler must go on
// sharing the constant.
const char* const kInputVoltageLabel = "输入10V";
const char* const kInputCurrentLabel = "输入20mA";

// Current and voltage registers of each channel's two points; CH4's voltage points do not
// follow the step of the others.
struct ChannelRegisters
{
    int low, high, lowVoltage, highVoltage;
};
// Channels step by 8, so CH3's low current point is 302 + 16 = 318. CH4's voltage pair is 336 and
// 338, where the step would give 330 and 332.
constexpr ChannelRegisters kChannels[4] = {
    {302, 304, 306, 308}, {310, 312, 314, 316}, {318, 320, 322, 324}, {326, 328, 336, 338}};

QString ChannelLabel(int channel, const char* point)
{
    return QStringLiteral("CH%1:").arg(channel) + QString::fromLatin1(point);
}

// The match is exact and case-sensitive; any other layout text, an empty one included, counts as
// one output.
int ChannelCount()
{
    const QString& layout = g_Selection.version.SLumbo.numOfCH;
    if (layout == QLatin1String("1In2Out"))
        return 2;
    if (layout == QLatin1String("1In3Out"))
        return 3;
    if (layout == QLatin1String("1In4Out"))
        return 4;
    return 1;
}

// The row's label, as it reads at the moment of the read, picks the register: only the exact
// voltage text selects the voltage one.
CReadBackItem::Reader ByLabel(const CReadBackItem& item, QString voltageLabel, int currentAddress,
                              int voltageAddress, bool scaled)
{
    // The item is captured by reference and must outlive the reader; here both belong to the page.
    // The label and addresses are copied.
    return [&item, voltageLabel, currentAddress, voltageAddress, scaled](CDeviceComm& comm, QString& text) {
        const int address = PageLayout::RowLabel(item) == voltageLabel ? voltageAddress : currentAddress;
        int raw = 0;
        if (!ReadRegularU16(comm, address, &raw))
            return false;
        // With scaling a raw 4002 shows as "4.002"; without it the word is shown as the plain
        // integer 4002.
        text = scaled ? CFormat("%.3f", raw / 1000.0) : CFormat("%d", raw);
        return true;
    };
}

}  // namespace

DebugLumboGetParaDlg::DebugLumboGetParaDlg(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

DebugLumboGetParaDlg::~DebugLumboGetParaDlg() = default;

bool DebugLumboGetParaDlg::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_Input20mA.SetReader(ByLabel(m_Input20mA, QString::fromUtf8(kInputVoltageLabel), 284, 288, false));
    // All four channels get readers, even when fewer rows are built below.
    for (int i = 0; i < 4; ++i) {
        const ChannelRegisters& r = kChannels[i];
        m_Low[i].SetReader(ByLabel(m_Low[i], ChannelLabel(i + 1, "1V"), r.low, r.lowVoltage, true));
        m_High[i].SetReader(ByLabel(m_High[i], ChannelLabel(i + 1, "10V"), r.high, r.highVoltage, true));
    }

    const QStringList types{LoadLangString(3314), LoadLangString(3315)};
    auto newCombo = [this, &types] {
        auto* combo = new QComboBox(this);
        combo->addItems(types);
        // Index 0 means current in both handlers, which agrees with the mA labels the channel rows
        // start with.
        combo->setCurrentIndex(0);
        return combo;
    };
    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    m_InputType = newCombo();
    layout.Grid()->addWidget(m_InputType, layout.Rows(), 4);
    layout.AddReadBack(this, m_Input20mA, ItemDecl("DebugInput20mA", 3806).Label(LoadLangString(3806)));
    connect(m_InputType, &QComboBox::activated, this, [this] { OnCbnSelchangeInputType(); });

    // Keys by point and channel; captions 3822 to 3829 in channel order.
    const char* lowKeys[4] = {"Debug4mACH1", "Debug4mACH2", "Debug4mACH3", "Debug4mACH4"};
    const char* highKeys[4] = {"Debug20mACH1", "Debug20mACH2", "Debug20mACH3", "Debug20mACH4"};
    const int channels = ChannelCount();
    for (int i = 0; i < channels; ++i) {
        m_ChannelType[i] = newCombo();
        layout.Grid()->addWidget(m_ChannelType[i], layout.Rows(), 4);
        layout.AddReadBack(this, m_Low[i], ItemDecl(lowKeys[i], 3822 + 2 * i).Label(ChannelLabel(i + 1, "4mA")));
        layout.AddReadBack(this, m_High[i],
                           ItemDecl(highKeys[i], 3823 + 2 * i).Label(ChannelLabel(i + 1, "20mA")));
        connect(m_ChannelType[i], &QComboBox::activated, this, [this, i] { OnCbnSelchangeTypeCH(i + 1); });
    }
    layout.AddUploadBar(this, 3804);
    return true;
}

void DebugLumboGetParaDlg::OnDestroyPage()
{
    CMyDebugGetParaDlgVP::OnDestroyPage();
    // With the pointers cleared, both combo handlers return early until the page is built again.
    m_InputType = nullptr;
    m_ChannelType = {};
}

void DebugLumboGetParaDlg::OnCbnSelchangeInputType()
{
    if (!m_InputType)
        return;
    const bool current = m_InputType->currentIndex() == 0;
    PageLayout::SetRowLabel(m_Input20mA, QString::fromUtf8(current ? kInputCurrentLabel : kInputVoltageLabel));
}

void DebugLumboGetParaDlg::OnCbnSelchangeTypeCH(int channel)
{
    if (channel < 1 || channel > 4 || !m_ChannelType[channel - 1])
        return;
    const bool current = m_ChannelType[channel - 1]->currentIndex() == 0;
    // These texts must equal the ones given to ByLabel. Choosing voltage for CH2 gives "CH2:1V"
    // and "CH2:10V", so its reads move from 310 and 312 to 314 and 316.
    PageLayout::SetRowLabel(m_Low[channel - 1], ChannelLabel(channel, current ? "4mA" : "1V"));
    PageLayout::SetRowLabel(m_High[channel - 1], ChannelLabel(channel, current ? "20mA" : "10V"));
}
