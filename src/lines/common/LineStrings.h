#pragma once
// Program-own message strings shared by the pages of several lines.

// Caption + this: the value's register form does not fit its register (signed or unsigned);
// refused before anything is written, never sent wrapped.
constexpr int kMsgRegisterTooSmall = 9121;

// A measurement found the device still in a measuring mode (an earlier one was cut off after
// its switch): refused before anything is sent, as keeping that mode would store it.
constexpr int kMsgMeasuringModeHeld = 9320;

// A check whose limits come from the sensor, with no sensor chosen (its box was unticked at the
// upload and none was picked since): the refusal asks for the sensor instead of naming an empty
// one.
constexpr int kMsgChooseSensorFirst = 9420;

// A download whose limits show a unit (%1) other than that of the type it writes (%2): refused
// before anything is sent, as the limits would go to the other unit's registers.
constexpr int kMsgLimitUnitDiffers = 9520;

// A PV unit (%2, caption %1) that is no unit of the sensor's quantity (%3), with the units that
// are (%4): a download never writes it, whichever path brought it.
constexpr int kMsgUnitOfAnotherQuantity = 9870;
// A sensor written without the PV unit, the unit the device keeps being of another quantity.
constexpr int kMsgSensorBesideHeldUnit = 9872;
// A range limit (caption %1) as the device would hold it after a download (%2 in %3, the PV unit
// then), outside the sensor's range (%4): nothing is written.
constexpr int kMsgLimitOutsideSensorAsLeft = 9873;

// A range limit saved alone on a monitoring page whose partner, the limit the device keeps,
// could not be read: the pair cannot be checked, so nothing is written.
constexpr int kMsgRangePartnerUnread = 9880;
// The unit's sensor, which a monitoring range is judged against, could not be read.
constexpr int kMsgUnitSensorUnread = 9881;
