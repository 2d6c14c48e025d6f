#include "comm/Multimeter.h"

#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <cmath>

CMyMultimeter g_Multimeter;

void CMyMultimeter::SetMeterType(const QString& name)
{
    if (name == QLatin1String("Keithley2000"))
        m_MeterType = 1;
    else if (name == QLatin1String("Fluck8845"))
        m_MeterType = 2;
    else
        m_MeterType = 0;
}

bool CMyMultimeter::OpenPort(CMSComm* control, int portNumber)
{
    m_Control = control;
    if (!control)
        return false;
    if (control->GetPortOpen())
        control->SetPortOpen(false);
    control->SetCommPort(static_cast<short>(portNumber));
    control->SetSettings(QStringLiteral("9600,n,8,1"));
    if (!control->GetPortOpen())
        control->SetPortOpen(true);
    control->SetInputMode(1);
    control->SetRThreshold(1);
    control->SetInputLen(0);
    control->GetInput();
    return control->GetPortOpen();
}

bool CMyMultimeter::RequestValue()
{
    if (!m_Control || m_MeterType == 0)
        return false;
    if (m_MeterType == 1)
        m_Control->SetOutput({13, 10, 'D', 'A', 'T', 'A', '?', ';'});
    else
        m_Control->SetOutput({13, 10, 'V', 'A', 'L', '?', ';', 13, 10});
    BlockingSleep(500);
    SendMessage(m_Owner, WM_METER_READ, 0, 0);
    return true;
}

bool CMyMultimeter::ReadReply(double* out)
{
    if (!m_Control || m_Control->GetCommEvent() != comEvReceive)
        return false;
    QString text;
    for (std::uint8_t b : m_Control->GetInput())
        text.append(QChar(b));
    m_Reply = text;
    double value = 0;
    if (!ParseReply(m_Reply, &value))
        return false;
    m_Value = value;
    if (out)
        *out = value;
    return true;
}

bool CMyMultimeter::ParseReply(const QString& text, double* out) const
{
    if (text.size() < 4)
        return false;
    const long long exponent = CParseInteger(text.right(3));
    QString mantissa = text.left(text.size() - 4);
    if (m_MeterType == 1)
        mantissa.chop(1);
    else if (m_MeterType != 2)
        return false;
    // A reading is a finite decimal number; "+nan0000000E+00" is a garbled line, not NaN.
    int used = 0;
    const double digits = CParseDouble(mantissa, &used);
    const double value = digits * std::pow(10.0, static_cast<double>(exponent));
    if (used == 0 || !std::isfinite(value))
        return false;
    if (out)
        *out = value;
    return true;
}

bool CMyMultimeter::ClosePort()
{
    if (m_Control)
        m_Control->SetPortOpen(false);
    return true;
}
