#pragma once
// The reference multimeter read through the communications control (the "Factory" release).
#include "comm/MSComm.h"

#include "config/FrameRecords.h"

#include <QString>
#include <cstdint>
#include <vector>

// A meter's reply reduced to its number: the prompt ("=>") and line ends removed, white space
// trimmed. Empty when what is left is not one number of the form +d.dddE+dd.
QString MeterNumberText(const QString& reply);

class CMyMultimeter
{
public:
    void SetMeterType(const QString& name);
    // False when the port cannot be opened.
    bool OpenPort(CMSComm* control, int portNumber);
    // Empties what came before, sends the meter's data query, pauses 500 ms and asks the owner
    // to wait for the reading (WM_METER_READ, handled before this returns). False, nothing
    // sent, without a meter type.
    bool RequestValue();
    // Moves what the control has received into m_Received (the set-up page does this on each
    // of the control's events).
    void TakeInput();
    // True once a line end has arrived.
    bool LineComplete() const;
    // Parses what has been received since the request; false (value unchanged) when nothing
    // came or it is not a reading.
    bool ReadReply(double* out);
    bool ParseReply(const QString& text, double* out) const;
    bool ClosePort();
    // Opens the port of the last OpenPort again; false without a meter type (no meter was
    // chosen and tested) or when it does not open.
    bool Reopen();
    bool IsOpen() const;

    PortTypeRecord m_Settings;
    QString m_Reply;
    double m_Value = 0.0;
    CMSComm* m_Control = nullptr;
    MessageTarget* m_Owner = nullptr;
    int m_MeterType = 0;  // 0 none, 1 Keithley 2000, 2 Fluke 8845
    bool m_DataArrived = false;
    // The last wait for a reading took one.
    bool m_ReadOk = false;
    std::vector<std::uint8_t> m_Received;
};

extern CMyMultimeter g_Multimeter;
