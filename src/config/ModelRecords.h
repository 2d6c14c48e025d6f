#pragma once
// The model catalogue (ModelXml.xml): series, models, versions, and the current selection.
#include "config/FeatureRecords.h"
#include "config/SensorRecords.h"
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The Nabbit-Pelko input range, handed from its input page to its output page: the unit the
// page shows, and each end as the device was last seen to hold it (its last upload or completed
// write), in Hz; the alarm points must fit it whenever a download leaves the range as it is.
struct PelkoInputRange
{
    QString unit;  // "Hz" or "r/min"
    bool upperSeen = false;
    bool lowerSeen = false;
    double upperHz = 0;
    double lowerHz = 0;
    // The unit the device holds its frequencies in, as last read or written (its r/min flag).
    bool unitSeen = false;
    bool rpmSeen = false;
};

// One version of a model: the page keys of every tab, the identity check, the flow, the
// framing and the per-line feature records. Copied whole wherever it is passed.
struct ModelVersionRecord
{
    QString version;
    QString typeDlgDevInfo;
    QString typeDlgModbus;
    QString typeDlgRelay;
    QString typeDlgInput;
    QString typeDlgOutput;
    QString typeDlgSetCalibrate;
    QString typeDlgDebugGetPara;
    QString typeDlgDebugCalculator;
    QString typeDlgMonitorOutput;
    QString typeFeature;
    QString autoSetFlow;
    AnalogFeatureRecord SOstraQarv;
    AnalogFeatureRecord SRundel;
    YelvanFeatureRecord SYelvan;
    BrennikFeatureRecord SBrennik;
    LumboFeatureRecord SLumbo;
    ModbusJaskFeatureRecord SModbusJask;
    HeskFeatureRecord SHesk;
    PelkoFeatureRecord SPelko;
    PelkoInputRange pelkoInputRange;  // not in the file: written by the Pelko input page
    WendFeatureRecord SWend;
    // Not in the file: the sensor chosen on an input page. Slot 0 Ostra/Yelvan/Wend input 1,
    // slot 2 Brennik/Dorsalo/Nimbo/Cavel, slot 3 Jask-Zindel, slot 4 Wend input 2.
    std::array<GraduationEntry, 5> selectedSensor;
    // Not in the file: the Jask-Zindel input type the unit was last seen to hold (read, or
    // written and answered); none until then.
    std::optional<GraduationEntry> zindelHeldType;
    QString seiralPortType;  // NameID of the serial framing profile (the file's spelling)
};

struct ModelRecord
{
    QString modelName;     // Chinese name
    QString modelBitmap;
    QString modelNameEng;  // English name
    QString modelBitmapEng;
    std::vector<ModelVersionRecord> versions;
};

struct SeriesRecord
{
    QString SeriesName;
    QString SeriesBitmap;
    std::vector<ModelRecord> models;
};

// The series, model and port in use and the current version record (written by model
// selection).
struct SelectionRecord
{
    int modelIndex = 0;
    int seriesIndex = 0;
    QString seriesName;
    QString modelName;  // in the interface language of the moment; parameter files carry it
    int comPort = 0;
    ModelVersionRecord version;
};
