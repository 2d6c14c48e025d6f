#pragma once
// Device identification: one small check per device line. Model selection runs CheckLink and,
// when it passes, IdentifyDevice for each version of the chosen model; both see the version
// being tried as g_Selection.version.

class CTypeFeature
{
public:
    virtual ~CTypeFeature() = default;
    // Is it the expected device (and, for the Ostra line, its channel layout)?
    virtual bool IdentifyDevice() { return true; }
    // Does a device of this line answer at all?
    virtual bool CheckLink() { return true; }
};

// Regular probe; for the Aducm361 chip also the channel-type register against the catalogue.
class CFeature_RegularOstra : public CTypeFeature
{
public:
    bool IdentifyDevice() override;
};

class CFeature_Rundel : public CTypeFeature
{
public:
    bool IdentifyDevice() override;
};

// Register-framing link check; tells the user to check the wiring when it fails.
class CFeature_Brennik : public CTypeFeature
{
public:
    bool CheckLink() override;
};

class CFeature_QarvLumbo : public CTypeFeature
{
};

class CFeature_Nimbo : public CTypeFeature
{
public:
    bool CheckLink() override;
};

class CFeature_QarvHesk : public CTypeFeature
{
};

// Silent register-framing probe.
class CFeature_Yelvan : public CTypeFeature
{
public:
    bool IdentifyDevice() override;
};

// Silent register-framing link check.
class CFeature_Wend : public CTypeFeature
{
public:
    bool CheckLink() override;
};

// A Regular write to register 646, which only this converter accepts.
class CFeature_NabbitPelko : public CTypeFeature
{
public:
    bool IdentifyDevice() override;
};
