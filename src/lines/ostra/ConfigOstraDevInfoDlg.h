#pragma once
// The Ostra device-information page: device type (written from the model, not typed), device
// number (editable outside the "User" release) and firmware version.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegularItems.h"

class ConfigOstraDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigOstraDevInfoDlg(QWidget* parent = nullptr);
    ~ConfigOstraDevInfoDlg() override;

    bool OnInitDialog() override;

    // Register 330: the second data byte is the type code.
    class CObjDevType : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        // The caption of a device-type code; codes outside 1 to 5 give string 3164.
        static QString CaptionOfCode(int code);
        static ListEntry EntryOfCode(int code);
        // The code the model's input type writes (1 for an input type not listed).
        static int CodeOfInputType(const QString& inputType, bool* listed = nullptr);
    };
    // Registers 274 (low word) and 276 (high word).
    class CObjDevID : public CDeviceNumberItem
    {
    public:
        CObjDevID() : CDeviceNumberItem("DevInfo_Ostra_Qarv") {}

    protected:
        // Outside the "User" release every upload shows the factory's fixed number.
        QString ShownNumber(std::int32_t number) const override;
    };
    // Register 12.
    class CObjDevFirmVer : public CFirmwareVersionItem
    {
    public:
        CObjDevFirmVer() : CFirmwareVersionItem(12) {}
    };

    CObjDevType m_DevType;
    CObjDevID m_DevID;
    CObjDevFirmVer m_DevFirmVer;
};
