#pragma once
// Result codes of the command interpreter and the reader of the reference multimeter on the
// multimeter channel (the "Test" release).
#include <QString>

class CDeviceComm;

enum StepCode : int {
    STEP_OK = 1,
    STEP_OK_DATA = 2,
    STEP_FAILED = 3,
    STEP_UPLOAD_FAILED = 4,
    STEP_DOWNLOAD_FAILED = 5,
    STEP_NO_OBJECT = 6,
    STEP_CALIBRATE_FAILED = 7,
    STEP_SAVE_FAILED = 8,
    STEP_UNKNOWN_COMMAND = 9,
    STEP_UNKNOWN_REGION = 10,
    STEP_NO_DIALOG = 11,
    STEP_METER_FAILED = 12,
    STEP_BAD_DATA = 13,
    STEP_STOPPED = 14,
};

class CMeterReader
{
public:
    // "Keithley2000" 1, "Fluck8845" 2; any other name leaves the type as it was.
    void SetMeterType(const QString& name);
    // Queries the meter on the channel and parses its reply. False when the query failed (it
    // has shown its message), no type is set or the reply holds no reading.
    bool ReadValue(CDeviceComm* channel, double* out);
    // One number "+d.dddE+dd" (white space around allowed), sign kept for both meters.
    bool ParseReply(const QString& text, double* out) const;

    // The fixed text of a result code; true for the two success codes.
    static bool GetResultText(int code, QString* text);

    int m_MeterType = 0;  // 0 none, 1 Keithley 2000, 2 Fluke 8845
};

extern CMeterReader g_MeterReader;
