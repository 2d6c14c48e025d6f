#include "lines/pelko/PelkoState.h"

PelkoUnitState g_PelkoUnitState;
int g_PelkoInputTypeCode = 0;
int g_PelkoOutputTypeCode = kPelkoKindUnknown;
std::array<std::uint8_t, 4> g_PelkoFlags{};
