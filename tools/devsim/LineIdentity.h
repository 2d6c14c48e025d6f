#pragma once
// What the program's identification of each device line asks of a simulated device, beyond
// the framing's default command set.
//
//   Ostra, Rundel   Regular store command 13 at 511 (default). Ostra with the Aducm361 chip
//                   also reads (user release) or writes (factory) the channel type at 256:
//                   12 = one input, two outputs; 22 = two inputs, two outputs.
//   Nabbit-Pelko    Regular write of register 646 (default).
//   Brennik, Nimbo  register-framing link check, command 0 (default).
//   Wend            the same, silently (default).
//   Yelvan          register-framing store probe, command 13 at 511: AnswerStoreProbe.
//   Lumbo, Hesk     nothing is exchanged.
// In the "User" release the register-framing lines frame their requests with the version's
// write-authorisation codes (RegisterDevice::SetAuthorisation).
#include "devsim/Devices.h"

namespace devsim {

// Makes a register device answer the store probe (command 13) as the Yelvan devices do.
void AnswerStoreProbe(RegisterDevice& device);

// Presets the channel-type register of an Ostra device (Regular framing).
void SetChannelType(RegularDevice& device, std::uint16_t code);

}  // namespace devsim
