/*
 * Reads a number from the reference multimeter and gives the texts of result codes. SetMeterType
 * picks the meter, ReadValue sends the query that fits it, and ParseReply turns the reply into a
 * double; the type must be set before either of these can succeed.
 */
#include "automation/StepCodes.h"

#include "comm/DeviceComm.h"
#include "comm/Multimeter.h"
#include "platform/Numbers.h"

#include <cmath>

CMeterReader g_MeterReader;

void CMeterReader::SetMeterType(const QString& name)
{
    if (name == QLatin1String("Keithley2000"))
        m_MeterType = 1;
    else if (name == QLatin1String("Fluck8845"))
        m_MeterType = 2;
}

bool CMeterReader::ReadValue(CDeviceComm* channel, double* out)
{
    // With no type set nothing is sent, and ParseReply refuses on the type.
    QString reply;
    if (m_MeterType == 1) {
        if (!channel || !channel->KeithleyQuery(QStringLiteral(":fetch?"), &reply))
            return false;
    } else if (m_MeterType == 2) {
        if (!channel || !channel->FlukeQuery(QStringLiteral("VAL?;"), &reply))
            return false;
    }
    return ParseReply(reply, out);
}

bool CMeterReader::ParseReply(const QString& reply, double* out) const
{
    if (m_MeterType != 1 && m_MeterType != 2)
        return false;
    // Garbage, half a number or a lone prompt is no reading (never 0).
    const QString text = MeterNumberText(reply);
    // The last three characters are the exponent and the one before them is skipped: "+1.234E+02"
    // splits into "+1.234" and "+02", giving 123.4.
    if (text.size() < 4)
        return false;
    int used = 0;
    const long long exponent = CParseInteger(text.right(3), &used);
    if (used == 0)
        return false;
    const double mantissa = CParseDouble(text.left(text.size() - 4), &used);
    if (used == 0)
        return false;
    const double value = mantissa * std::pow(10.0, static_cast<double>(exponent));
    // A large exponent such as 999 overflows to infinity and is refused.
    if (!std::isfinite(value))
        return false;
    if (out)
        *out = value;
    return true;
}

bool CMeterReader::GetResultText(int code, QString* text)
{
    // Indexed by code - 1, so the order must follow StepCode, and a new code needs an entry here
    // and a higher bound below.
    static const char* const kTexts[] = {
        "操作成功！",       "操作成功，数据返回！", "操作失败！",       "上传失败！",
        "下载失败！",       "没有找到操作对象！",   "标定失败！",       "数据保存失败！",
        "命令未定义！",     "操作域未定义！",       "对话框未定义！",   "万用表读取数据失败！",
        "所接收数据非法！", "操作人为中断！",
    };
    if (text) {
        *text = code >= 1 && code <= 14 ? QString::fromUtf8(kTexts[code - 1])
                                        : QStringLiteral("状态未识别！");
    }
    return code == STEP_OK || code == STEP_OK_DATA;
}
