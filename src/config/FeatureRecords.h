#pragma once
// The per-line feature records of a version record: hardware variant, calibration offsets and
// coefficients, acceptance limits of every calibration point, write-authorisation codes.
// Fields carry the names of their keys in ModelXml.xml; `present` tells whether the version
// element had the feature element at all.
#include <QString>
#include <cstdint>

// "SOstraQarv" and "SRundel".
struct AnalogFeatureRecord
{
    bool present = false;
    QString inputType;
    QString solutionMCU;
    QString numOfCH;
    int mVOffset = 0;
    int rtdOffset = 0;
    double mVCoef = 0;
    double rtdCoef = 0;
    QString TableGroup;
    QString isLoopPower;
    bool IsHaveRelay = false;
    bool IsHaveModbus = false;
    bool IsHaveOut = false;
    bool IsVolOut = false;
    int Add20mAOffset = 0;
    bool IsIOConst = false;
    int constLow = 0;
    int constHigh = 0;
    bool IsQarvWispen = false;
    double CaliLimitMVMax = 0, CaliLimitMVMin = 0;
    double CaliLimitRtdMax = 0, CaliLimitRtdMin = 0;
    double CaliLimit4mAMax = 0, CaliLimit4mAMin = 0;
    double CaliLimit20mAMax = 0, CaliLimit20mAMin = 0;
    double CaliLimit2VMax = 0, CaliLimit2VMin = 0;
    double CaliLimit10VMax = 0, CaliLimit10VMin = 0;
    double CaliRtdGain = 0;  // a whole number: the file's text is read as an integer
    // The 0/1-5V range's own pair; a file without it checks that range with the 2 V and 10 V
    // pair.
    double CaliLimit1VMax = 0, CaliLimit1VMin = 0;
    double CaliLimit5VMax = 0, CaliLimit5VMin = 0;
};

// "SYelvan".
struct YelvanFeatureRecord
{
    bool present = false;
    QString inputType;
    QString solutionMCU;
    QString numOfCH;
    int mVOffset = 0;
    int rtdOffset = 0;
    double mVCoef = 0;
    double rtdCoef = 0;
    QString TableGroup;
    QString isLoopPower;
    bool IsHaveRelay = false;
    bool IsHaveModbus = false;
    bool IsHaveOut = false;
    bool IsVolOut = false;
    int Add20mAOffset = 0;
    bool IsIOConst = false;
    int constLow = 0;
    int constHigh = 0;
    bool IsYelvan = false;
    double CaliLimitMVMax = 0, CaliLimitMVMin = 0;
    double CaliLimitRtdMax = 0, CaliLimitRtdMin = 0;
    double CaliLimit4mAMax = 0, CaliLimit4mAMin = 0;
    double CaliLimit20mAMax = 0, CaliLimit20mAMin = 0;
    double CaliLimit2VMax = 0, CaliLimit2VMin = 0;
    double CaliLimit10VMax = 0, CaliLimit10VMin = 0;
    double CaliRtdGain = 0;
    std::uint8_t PassWordAA = 0;
    std::uint8_t PassWord55 = 0;
};

// "SBrennik": also the Dorsalo, Nimbo and Cavel lines.
struct BrennikFeatureRecord
{
    bool present = false;
    QString inputType;
    QString numOfCH;
    QString CJC;
    QString IsHaveMV;
    int mVOffset = 0;
    int rtdOffset = 0;
    double CaliLimitMVMax = 0, CaliLimitMVMin = 0;
    double CaliLimitRtdMax = 0, CaliLimitRtdMin = 0;
    double CaliLimit4mAMax = 0, CaliLimit4mAMin = 0;
    double CaliLimit20mAMax = 0, CaliLimit20mAMin = 0;
    double CaliLimit1VMax = 0, CaliLimit1VMin = 0;
    double CaliLimit5VMax = 0, CaliLimit5VMin = 0;
    double CaliLimitVcc12VMax = 0, CaliLimitVcc12VMin = 0;
    double CaliLimitVcc3VMax = 0, CaliLimitVcc3VMin = 0;
    std::uint8_t PasswordAA = 0;
    std::uint8_t Password55 = 0;
};

// "SLumbo": input limits are whole numbers, output limits decimals.
struct LumboFeatureRecord
{
    bool present = false;
    QString numOfCH;
    int CaliLimitInput20mAMax = 0, CaliLimitInput20mAMin = 0;
    int CaliLimitInput10VMax = 0, CaliLimitInput10VMin = 0;
    double CaliLimitOutput20mAMax = 0, CaliLimitOutput20mAMin = 0;
    double CaliLimitOutput10VMax = 0, CaliLimitOutput10VMin = 0;
    double CaliLimitOutput4mAMax = 0, CaliLimitOutput4mAMin = 0;
    double CaliLimitOutput1VMax = 0, CaliLimitOutput1VMin = 0;
};

// "SModbusJask": Type chooses the register-map variant ("Vorlant" or "Ulmetra").
struct ModbusJaskFeatureRecord
{
    bool present = false;
    QString Type;
    bool NeedPopWindow = false;
};

// "SHesk".
struct HeskFeatureRecord
{
    bool present = false;
    QString inputType;
    QString outputType;
    QString numOfCH;
    double CaliLimit4mAInMax = 0, CaliLimit4mAInMin = 0;
    double CaliLimit20mAInMax = 0, CaliLimit20mAInMin = 0;
    double CaliLimit1VInMax = 0, CaliLimit1VInMin = 0;
    double CaliLimit10VInMax = 0, CaliLimit10VInMin = 0;
    double CaliLimit4mAOutMax = 0, CaliLimit4mAOutMin = 0;
    double CaliLimit20mAOutMax = 0, CaliLimit20mAOutMin = 0;
    double CaliLimit1VOutMax = 0, CaliLimit1VOutMin = 0;
    double CaliLimit10VOutMax = 0, CaliLimit10VOutMin = 0;
};

// "SPelko".
struct PelkoFeatureRecord
{
    bool present = false;
    QString numofRelay;
    double CaliLimitIn0mAMax = 0, CaliLimitIn0mAMin = 0;
    double CaliLimit4mAInMax = 0, CaliLimit4mAInMin = 0;
    double CaliLimit20mAInMax = 0;
    // The lower limit of the 20 mA input point; the files carry it under this key.
    double CaliLimitOutput20mAMin = 0;
    double CaliLimit1VInMax = 0, CaliLimit1VInMin = 0;
    double CaliLimit10VInMax = 0, CaliLimit10VInMin = 0;
};

// "SWend".
struct WendFeatureRecord
{
    bool present = false;
    bool ishavemodbus = false;
    bool ishaverelay = false;
    bool islooppower = false;
    QString sensortype;
    int inputcount = 0;
    int outputcount = 0;
    int mVOffset = 0;
    int rtdOffset = 0;
    double mVCoef = 0;
    double rtdCoef = 0;
    double CaliLimitMVMax = 0, CaliLimitMVMin = 0;
    double CaliLimitRtdMax = 0, CaliLimitRtdMin = 0;
    double CaliLimitVMax = 0, CaliLimitVMin = 0;
    double CaliLimitmAMax = 0, CaliLimitmAMin = 0;
    double CaliLimitRMax = 0, CaliLimitRMin = 0;
    double CaliLimit4mAMax = 0, CaliLimit4mAMin = 0;
    double CaliLimit20mAMax = 0, CaliLimit20mAMin = 0;
    double CaliLimit2VMax = 0, CaliLimit2VMin = 0;
    double CaliLimit10VMax = 0, CaliLimit10VMin = 0;
    double CaliLimit1VMax = 0, CaliLimit1VMin = 0;
    double CaliLimit5VMax = 0, CaliLimit5VMin = 0;
    std::uint8_t PasswordAA = 0;
    std::uint8_t Password55 = 0;
};
