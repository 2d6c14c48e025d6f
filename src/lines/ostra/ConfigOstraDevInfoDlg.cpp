/*
 * Builds the device-information page and turns the type code in register 330 into a caption and
 * back. An upload takes the code from the register's low byte, while a download takes it from the
 * input type in the model's record, so the field's text has no say in what is written. Captions go
 * through EntryOfCode in both directions, which keeps them in the same words. The release decides
 * whether the device number can be edited and which number is shown.
 */
#include "lines/ostra/ConfigOstraDevInfoDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/DeviceNumberPlaces.h"

#include <QLineEdit>

namespace {

// Input types of the SOstraQarv record and the device-type codes they write.
struct TypeCode
{
    const char* inputType;
    int code;
};
// TC and JK share code 2, so the code alone can't tell the two apart.
constexpr TypeCode kTypeCodes[] = {
    {"RTD", 1}, {"TC", 2}, {"JK", 2}, {"UniV", 3}, {"R", 4}, {"mV", 5},
};

}  // namespace

ConfigOstraDevInfoDlg::ConfigOstraDevInfoDlg(QWidget* parent) : CMyDlgVP(126, parent) {}

ConfigOstraDevInfoDlg::~ConfigOstraDevInfoDlg() = default;

bool ConfigOstraDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevType, ItemDecl("DevType", 3153, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits));
    layout.Add(this, m_DevFirmVer,
               ItemDecl("DevFirmVer", 3156, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    if (IsUserRelease())
        m_DevID.MakeReadOnly();
    SelectAll(true);
    return true;
}

QString ConfigOstraDevInfoDlg::CObjDevType::CaptionOfCode(int code)
{
    return EntryOfCode(code).Text();
}

ListEntry ConfigOstraDevInfoDlg::CObjDevType::EntryOfCode(int code)
{
    // Codes 1 to 5 map to strings 3159 to 3163, so code 3 gives 3161, while 0 or 6 gives 3164.
    return code >= 1 && code <= 5 ? 3158 + code : 3164;
}

ListEntry ConfigOstraDevInfoDlg::CObjDevType::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    // A value of another kind or for another register gets an empty text.
    if (value.kind != WriteBack::Kind::RegularU16 || value.address != 330)
        return QString();
    return EntryOfCode(static_cast<int>(value.value & 0xFF));
}

int ConfigOstraDevInfoDlg::CObjDevType::CodeOfInputType(const QString& inputType, bool* listed)
{
    for (const TypeCode& row : kTypeCodes) {
        if (inputType == QLatin1String(row.inputType)) {
            if (listed)
                *listed = true;
            return row.code;
        }
    }
    if (listed)
        *listed = false;
    return 1;
}

bool ConfigOstraDevInfoDlg::CObjDevType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t high = 0, low = 0;
    if (!RegularChannel(comm)->RegularReadPair(330, 2, &high, &low))
        return false;
    m_Value = CaptionOfCode(low);
    return true;
}

bool ConfigOstraDevInfoDlg::CObjDevType::WriteToDevice(CDeviceComm* comm)
{
    // The type comes from the model's catalogue entry, whatever the field shows.
    bool listed = false;
    const int code = CodeOfInputType(OstraFeature().inputType, &listed);
    // An unlisted input type still sends code 1, but the field keeps its text.
    if (listed)
        m_Value = CaptionOfCode(code);
    return RegularChannel(comm)->RegularWritePair(330, 1, 0, static_cast<std::uint8_t>(code));
}

QString ConfigOstraDevInfoDlg::CObjDevID::ShownNumber(std::int32_t number) const
{
    if (!IsUserRelease())
        return QString::number(kOstraFixedNumber);
    return CDeviceNumberItem::ShownNumber(number);
}
