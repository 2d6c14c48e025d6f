#include "app/FeatureChecks.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "platform/MessageBox.h"

namespace {

// Regular framing: the store command on the last configuration byte answers on every device
// of the Regular lines and changes nothing.
constexpr int kProbeAddress = 511;
constexpr std::uint8_t kProbeCommand = 13;

// Channel-type register of the Ostra devices with the Aducm361 chip.
constexpr int kChannelTypeAddress = 256;
constexpr int kOneInTwoOut = 12;
constexpr int kTwoInTwoOut = 22;

bool IsEnglish() { return g_LocalEntry.typeOfLanguadge == QLatin1String("English"); }

bool IsFactoryRelease()
{
    return g_FrameInfo.Release == QLatin1String("Factory") ||
           g_FrameInfo.Release == QLatin1String("Test");
}

bool RegisterLinkWithWiringMessage()
{
    if (g_DeviceComm.WriteU8(0, 0, 0))
        return true;
    MessageBox(MainWindow(),
               IsEnglish() ? QStringLiteral("Please check the wiring and select correct model series")
                           : QStringLiteral("请检查接线是否正确，型号选择是否正确。"),
               QStringLiteral("Info"));
    return false;
}

// The catalogue's channel layout as the device codes it; 0 for a layout without a code.
int ChannelTypeCode(const QString& layout)
{
    if (layout == QLatin1String("1In2Out"))
        return kOneInTwoOut;
    if (layout == QLatin1String("2In2Out"))
        return kTwoInTwoOut;
    return 0;
}

}  // namespace

bool CFeature_RegularOstra::IdentifyDevice()
{
    if (!g_DeviceComm.RegularWriteU16Once(kProbeAddress, kProbeCommand, 0))
        return false;
    const AnalogFeatureRecord& ostra = g_Selection.version.SOstraQarv;
    if (ostra.solutionMCU != QLatin1String("Aducm361"))
        return true;

    const int code = ChannelTypeCode(ostra.numOfCH);
    if (IsFactoryRelease()) {
        // The factory writes the catalogue's layout into the device.
        if (code == 0)
            return true;
        return g_DeviceComm.RegularWriteU16(kChannelTypeAddress, 1, code);
    }

    int value = 0;
    if (!g_DeviceComm.RegularReadU16(kChannelTypeAddress, 2, &value))
        return false;
    if (code == 0 || value == code)
        return true;
    MessageBox(MainWindow(), QStringLiteral("CH Type Error!"), QStringLiteral("Error"));
    return false;
}

bool CFeature_Rundel::IdentifyDevice()
{
    return g_DeviceComm.RegularWriteU16Once(kProbeAddress, kProbeCommand, 0);
}

bool CFeature_Brennik::CheckLink() { return RegisterLinkWithWiringMessage(); }

bool CFeature_Nimbo::CheckLink() { return RegisterLinkWithWiringMessage(); }

bool CFeature_Yelvan::IdentifyDevice()
{
    return g_DeviceComm.WriteU8Silent(kProbeAddress, kProbeCommand, 0);
}

bool CFeature_Wend::CheckLink() { return g_DeviceComm.WriteU8Silent(0, 0, 0); }

bool CFeature_NabbitPelko::IdentifyDevice() { return g_DeviceComm.RegularWriteU16(646, 1, 0); }
