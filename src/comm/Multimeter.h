#pragma once
// The reference multimeter read through the communications control (the "Factory" release).
#include "comm/MSComm.h"

#include "config/FrameRecords.h"

#include <QString>

class CMyMultimeter
{
public:
    void SetMeterType(const QString& name);
    // False when the port cannot be opened.
    bool OpenPort(CMSComm* control, int portNumber);
    // Sends the meter's data query, pauses 500 ms and asks the owner to wait for the reading
    // (WM_METER_READ, handled before this returns). False, nothing sent, without a meter type.
    bool RequestValue();
    bool ReadReply(double* out);
    bool ParseReply(const QString& text, double* out) const;
    bool ClosePort();

    PortTypeRecord m_Settings;
    QString m_Reply;
    double m_Value = 0.0;
    CMSComm* m_Control = nullptr;
    MessageTarget* m_Owner = nullptr;
    int m_MeterType = 0;  // 0 none, 1 Keithley 2000, 2 Fluke 8845
    bool m_DataArrived = false;
};

extern CMyMultimeter g_Multimeter;
