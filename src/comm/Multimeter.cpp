/*
 * Asks a bench multimeter on a serial line for one reading at a time and turns its text reply into
 * a double. OpenPort has to come first, because it stores the control the other methods work
 * through, and SetMeterType selects both the query and the accepted reply form. RequestValue
 * discards old input, sends the query and messages the owner. TakeInput collects bytes in
 * m_Received, LineComplete looks there for a line end, and ReadReply runs the collected text
 * through MeterNumberText and ParseReply.
 */
#include "comm/Multimeter.h"

#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QRegularExpression>
#include <cmath>

CMyMultimeter g_Multimeter;

QString MeterNumberText(const QString& reply)
{
    QString text = reply;
    text.remove(QStringLiteral("=>"));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text = text.trimmed();
    // Exactly two exponent digits are required, since ParseReply cuts a fixed four characters,
    // such as E+00, off the end.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+\\.[0-9]+E[+-][0-9]{2}$"));
    return number.match(text).hasMatch() ? text : QString();
}

void CMyMultimeter::SetMeterType(const QString& name)
{
    // The match is exact and case-sensitive. Any other name gives type 0, with which RequestValue,
    // Reopen and ParseReply all return false.
    if (name == QLatin1String("Keithley2000"))
        m_MeterType = 1;
    else if (name == QLatin1String("Fluck8845"))
        m_MeterType = 2;
    else
        m_MeterType = 0;
}

bool CMyMultimeter::OpenPort(CMSComm* control, int portNumber)
{
    // Stored even if opening fails below, so Reopen can try the same control again.
    m_Control = control;
    if (!control)
        return false;
    // An open port is closed first, so that the new number and settings are in place before it
    // opens.
    if (control->GetPortOpen())
        control->SetPortOpen(false);
    control->SetCommPort(static_cast<short>(portNumber));
    control->SetSettings(QStringLiteral("9600,n,8,1"));
    if (!control->GetPortOpen())
        control->SetPortOpen(true);
    control->SetInputMode(1);
    control->SetRThreshold(1);
    control->SetInputLen(0);
    // With a length of 0 this takes everything, so bytes received before any request are dropped.
    control->GetInput();
    return control->GetPortOpen();
}

bool CMyMultimeter::RequestValue()
{
    if (!m_Control || m_MeterType == 0)
        return false;
    // A late answer to an earlier request must not pass for this one.
    m_DataArrived = false;
    m_Control->GetInput();
    m_Received.clear();
    if (m_MeterType == 1)
        m_Control->SetOutput({13, 10, 'D', 'A', 'T', 'A', '?', ';'});
    else
        m_Control->SetOutput({13, 10, 'V', 'A', 'L', '?', ';', 13, 10});
    BlockingSleep(500);
    SendMessage(m_Owner, WM_METER_READ, 0, 0);
    return true;
}

void CMyMultimeter::TakeInput()
{
    if (!m_Control)
        return;
    const std::vector<std::uint8_t> bytes = m_Control->GetInput();
    // Appended, because a reply may arrive in several pieces; RequestValue's clear is what
    // separates one reply from the next.
    m_Received.insert(m_Received.end(), bytes.begin(), bytes.end());
}

bool CMyMultimeter::LineComplete() const
{
    for (std::uint8_t b : m_Received)
        if (b == '\r' || b == '\n')
            return true;
    return false;
}

bool CMyMultimeter::ReadReply(double* out)
{
    if (!m_Control)
        return false;
    TakeInput();
    if (m_Received.empty())
        return false;
    QString text;
    for (std::uint8_t b : m_Received)
        text.append(QChar(b));
    // The raw text is kept even when it does not parse, while m_Value changes only on success.
    m_Reply = text;
    const QString number = MeterNumberText(text);
    double value = 0;
    if (number.isEmpty() || !ParseReply(number, &value))
        return false;
    m_Value = value;
    if (out)
        *out = value;
    return true;
}

bool CMyMultimeter::ParseReply(const QString& reply, double* out) const
{
    // A trailing CR would otherwise be read as the exponent's last character.
    const QString text = reply.trimmed();
    if (text.size() < 4)
        return false;
    // For type 2, "+1.234E-03" splits into exponent -3 and mantissa "+1.234", giving 0.001234. For
    // type 1, "+1.23456789E+00" has its mantissa shortened to "+1.2345678".
    const long long exponent = CParseInteger(text.right(3));
    QString mantissa = text.left(text.size() - 4);
    if (m_MeterType == 1) {
        // The meter's last mantissa digit is dropped only in its full form: in a shorter
        // reading that digit is significant, and dropping it would change the value.
        static const QRegularExpression full(QStringLiteral("^[+-][0-9]\\.[0-9]{8}E[+-][0-9]{2}$"));
        if (!full.match(text).hasMatch())
            return false;
        mantissa.chop(1);
    } else if (m_MeterType != 2) {
        return false;
    }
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

bool CMyMultimeter::Reopen()
{
    if (!m_Control || m_MeterType == 0)
        return false;
    // A port that is already open is left alone and counts as success.
    if (!m_Control->GetPortOpen())
        m_Control->SetPortOpen(true);
    return m_Control->GetPortOpen();
}

bool CMyMultimeter::IsOpen() const
{
    return m_Control && m_Control->GetPortOpen();
}
