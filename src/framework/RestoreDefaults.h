#pragma once
// A device-information page that can ask the device to restore its own defaults (the
// Nabbit-Pelko line). The configuration tab's defaults button runs it instead of loading a file.
class CRestoreDefaults
{
public:
    virtual ~CRestoreDefaults() = default;
    // Shows the outcome itself; true when the device confirmed.
    virtual bool RestoreDefaults() = 0;
};
