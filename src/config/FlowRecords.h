#pragma once
// Automatic-calibration flows (AutoSetFlowXml.xml) and the step record that also carries the
// remote commands.
#include <QString>
#include <vector>

struct StepRecord
{
    QString CommandStr;
    QString modelName;
    QString region;  // "Config", "SettingCalibrate", "SettingGetValue" or "Null"
    QString actionCommand;
    QString targetObject;
    QString valueRecv;
    QString valueSend;
    QString statusCode;  // not in the flow file: the result code of a remote command
    QString timeStamp;
};

struct FlowRecord
{
    QString name;
    std::vector<StepRecord> steps;
};
