#pragma once
// The Cavel two-channel temperature input's register map (register framing, byte addresses).
namespace cavel {

// Device information.
constexpr int kSoftVersion = 6;
constexpr int kDeviceNumber = 16;

}  // namespace cavel
