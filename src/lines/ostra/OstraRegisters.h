#pragma once
// Registers of the Ostra line (Regular framing: read 2, write 1, store 511/13) that the
// monitoring page uses.
namespace OstraReg {

constexpr int kRangeCode = 272;      // pair: high byte, low byte = sensor code
constexpr int kRangeUpperCH1 = 286;
constexpr int kRangeLowerCH1 = 284;
constexpr int kRangeUpperCH2 = 262;
constexpr int kRangeLowerCH2 = 260;
constexpr int kOutMax = 302;         // configured currents in 0.001 mA
constexpr int kOutMin = 294;
constexpr int kOutBreak = 326;
constexpr int kOutShort = 350;

// Live values.
constexpr int kOutputCH1 = 386;      // 0.001 mA (0.0005 V on a voltage output)
constexpr int kOutputCH2 = 258;
constexpr int kPvHigh = 362;         // process value + 300, in 1/256, over two words
constexpr int kPvLow = 364;
constexpr int kCjcHigh = 366;        // cold junction, the same way
constexpr int kCjcLow = 368;
constexpr int kRtdCH1 = 378;         // 0.01 Ω
constexpr int kRtdCH2 = 376;
constexpr int kMvCH1 = 382;          // (mV + 150) in 0.01 mV
constexpr int kMvCH2 = 380;

constexpr int kStoreAddress = 511;
constexpr int kStoreCommand = 13;

// Sensor codes with their own range scaling.
constexpr int kCodeMillivoltWide = 136;  // (value + 150) × 100
constexpr int kCodeCurrent = 67;         // value × 1000

}  // namespace OstraReg
