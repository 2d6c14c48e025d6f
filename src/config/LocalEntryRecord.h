#pragma once
// The user's last choices (LocalEntry.xml).
#include <QString>

struct LocalEntryRecord
{
    int nrComForInstrument = 0;
    int nrComForMultiMeter = 0;
    QString nameOfSeries;
    QString nameOfModel;
    QString nameofMultiMeter;  // "Keithley2000" or "Fluck8845"
    QString extendIP;
    int myPort = 0;
    int extendPort = 0;
    QString mc6extendIP;
    int mc6myPort = 0;
    int mc6extendPort = 0;
    QString typeOfLanguadge;  // "English" selects English; anything else Chinese
};
