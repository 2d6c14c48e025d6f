#pragma once
// The save that ends a Jask download: one request, and what its reply means.
class CDeviceComm;

namespace jask {

// Sends the save once. A normal reply stored the values; an exception reply is a refusal: the
// write fails (the download puts back what it wrote) and the status says the device kept its
// stored values. No reply is no refusal (a unit may be busy storing): the download ends done
// and its status says that only an upload after switching the device off and on confirms it.
bool SaveAndTell(CDeviceComm* channel, int slave, int reg, int value);

}  // namespace jask
