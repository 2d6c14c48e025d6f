/*
 * Drives and stores the output calibration points of the Regular-framing lines and reads back
 * 16-bit values. A point first sets the output to a fixed raw value, then takes the typed meter
 * reading, checks it in CheckLimits and writes its register form through RegularStoreWords.
 * RegisterValue is the one conversion behind both the check and the write, so the two cannot
 * disagree. The range index selects the captions, the limits and the scaling alike.
 */
#include "lines/common/RegularCalibration.h"

#include "comm/DeviceComm.h"
#include "config/FeatureRecords.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QAbstractButton>
#include <QLineEdit>

bool RegularEndCommand(CDeviceComm* comm)
{
    return RegularChannel(comm)->RegularWriteU16(511, 13, 0);
}

bool RegularStoreWords(CDeviceComm* comm, const std::vector<std::pair<int, int>>& words)
{
    CDeviceComm* c = RegularChannel(comm);
    // The record has to be open before the first write, since it is what puts the sent words back
    // when Finish is given false.
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    for (const auto& [address, value] : words)
        if (!c->RegularWriteU16(address, 1, value))
            return record.Finish(false);
    // The end command goes out only after every word was accepted, and its own result decides
    // whether the change stands.
    return record.Finish(RegularEndCommand(c));
}

int RegularOutputDrive(bool point20mA, bool loopPower)
{
    if (point20mA)
        return loopPower ? 12560 : 10500;
    return loopPower ? 2530 : 2080;
}

QStringList RegularOutputRanges()
{
    return {QStringLiteral("0/4-20mA"), QStringLiteral("0/1-5V"), QStringLiteral("0/2-10V")};
}

void CaptionRegularOutputButtons(CSetObjProcess& low, CSetObjProcess& high, const QString& channel, int range)
{
    static const char* const kLow[] = {"4mA", "1V", "2V"};
    static const char* const kHigh[] = {"20mA", "5V", "10V"};
    // The range indexes the two tables above, so a value outside them leaves the captions as they
    // were. With channel "CH1:", range 1 gives "CH1:1V" and "CH1:5V".
    if (range < 0 || range > 2)
        return;
    low.SetButtonText(channel + QLatin1String(kLow[range]));
    high.SetButtonText(channel + QLatin1String(kHigh[range]));
}

bool CRegularOutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    // The old reading is dropped before the output is driven, so a failed drive does not leave a
    // reading that belongs to an earlier output.
    ClearValue();
    m_Value.clear();
    const bool loopPower = m_Feature && m_Feature()->isLoopPower == QLatin1String("Looppower");
    if (!RegularChannel(comm)->RegularWriteU16(m_Register, 12, RegularOutputDrive(m_Is20mA, loopPower)))
        return false;
    if (m_pEdit)
        FocusControl(m_pEdit);
    return true;
}

bool CRegularOutputPoint::RegisterValue(std::int64_t* raw) const
{
    std::int64_t n = 0;
    // Digits beyond the thousandths are cut before the range factor applies: 1.0029 in range 1
    // becomes 1002 and then 4008, not 4011.
    if (!TruncatedProduct(m_Value, 1000, &n))
        return false;
    // The offset is added before the scaling, so it grows with the range factor: an offset of 5
    // counts as 20 in range 1.
    if (m_AddOffset && m_Feature)
        n += m_Feature()->Add20mAOffset;
    // The factors bring the full scale of each range to the same register value: 20 mA, 5 V x 4
    // and 10 V x 2 all give 20000.
    switch (RangeIndex()) {
    case 1:
        n *= 4;
        break;
    case 2:
        n *= 2;
        break;
    default:
        break;
    }
    *raw = n;
    // The result is stored even when it does not fit, so a caller must look at the return value
    // before using it.
    return n >= 0 && n <= 0xFFFF;
}

bool CRegularOutputPoint::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t raw = 0;
    if (!RegisterValue(&raw))
        return false;
    return RegularStoreWords(comm, {{m_Register, int(raw)}});
}

namespace {

struct LimitPair
{
    double maximum;
    double minimum;
    bool Given() const { return maximum != 0 || minimum != 0; }
};

}  // namespace

bool CRegularOutputPoint::CheckLimits()
{
    // Stands in when no feature accessor is set, so the limit pairs below need no null checks.
    static const AnalogFeatureRecord none;
    const AnalogFeatureRecord& f = m_Feature ? *m_Feature() : none;
    // Each range its own pair, so that a reading of another range or function asks; the 1-5 V
    // range falls back on the voltage pair every file has when its own is not given.
    const LimitPair current = m_Is20mA ? LimitPair{f.CaliLimit20mAMax, f.CaliLimit20mAMin}
                                       : LimitPair{f.CaliLimit4mAMax, f.CaliLimit4mAMin};
    const LimitPair volts = m_Is20mA ? LimitPair{f.CaliLimit10VMax, f.CaliLimit10VMin}
                                     : LimitPair{f.CaliLimit2VMax, f.CaliLimit2VMin};
    const LimitPair fiveVolts = m_Is20mA ? LimitPair{f.CaliLimit5VMax, f.CaliLimit5VMin}
                                         : LimitPair{f.CaliLimit1VMax, f.CaliLimit1VMin};
    const int range = RangeIndex();
    const LimitPair& pair = range <= 0 ? current : range == 1 && fiveVolts.Given() ? fiveVolts : volts;
    if (!CheckRange(pair.maximum, pair.minimum))
        return false;
    std::int64_t raw = 0;
    if (!RegisterValue(&raw)) {
        // Even an accepted reading must fit the register; it is never sent wrapped.
        if (m_pEdit)
            FocusControl(m_pEdit);
        MessageBox(nullptr, m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    return true;
}

QString CRegularOutputPoint::QuestionName() const
{
    const auto* button = qobject_cast<const QAbstractButton*>(m_pButton);
    // The cast gives null for a missing button or another kind of control, and the caption then
    // serves as the name.
    return button && !button->text().isEmpty() ? button->text() : m_Caption;
}

bool CRegularReadBack::ReadFromDevice(CDeviceComm* comm)
{
    // Success is reported without any traffic, so a value the device does not offer does not fail
    // the reading.
    if (m_NotAvailable) {
        m_Value = LoadLangString(4225);
        return true;
    }
    int raw = 0;
    if (!RegularChannel(comm)->RegularReadU16(m_Register, 2, &raw))
        return false;
    m_Value = m_Format ? m_Format(raw) : QString::number(raw);
    return true;
}

bool CRegularReadBack::WriteToDevice(CDeviceComm*)
{
    return true;
}
