/*
 * Adapts simulated devices for identification: an echo rule for command 13, a preset at 256.
 */
#include "devsim/LineIdentity.h"

namespace devsim {

void AnswerStoreProbe(RegisterDevice& device)
{
    device.SetRule(13, {RegisterDevice::Kind::Echo, 0});
}

void SetChannelType(RegularDevice& device, std::uint16_t code)
{
    device.Memory().SetU16(256, code);
}

}  // namespace devsim
