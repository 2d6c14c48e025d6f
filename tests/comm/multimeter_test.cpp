// The multimeter behind the communications control: meter type, request bytes, reading parse.
#include "comm/Multimeter.h"

#include "platform/NestedLoop.h"
#include "platform/Sleep.h"
#include "support/PseudoTerminal.h"
#include "support/TempInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

// One meter object goes through all the names, so each case also shows that SetMeterType
// overwrites the type before it: after Fluck8845 has set 2, Fluke8845 brings it back to 0.
// Spelling, case and spaces all count.
TEST(Multimeter, MeterTypeByExactName)
{
    CMyMultimeter meter;
    const std::pair<const char*, int> cases[] = {
        {"Keithley2000", 1}, {"Fluck8845", 2}, {"Fluke8845", 0}, {"fluck8845", 0}, {"", 0}, {"Keithley 2000", 0}};
    for (const auto& [name, type] : cases) {
        meter.SetMeterType(QString::fromLatin1(name));
        EXPECT_EQ(meter.m_MeterType, type) << name;
    }
}

TEST(Multimeter, ParseReply)
{
    CMyMultimeter meter;
    double v = 0;
    meter.m_MeterType = 2;
    ASSERT_TRUE(meter.ParseReply(QStringLiteral("+1.23456789E-03"), &v));
    EXPECT_DOUBLE_EQ(v, 0.00123456789);
    // Type 1 drops the last of the eight decimals before converting, so the text that type 2 read
    // as 0.00123456789 now gives 0.0012345678.
    meter.m_MeterType = 1;
    ASSERT_TRUE(meter.ParseReply(QStringLiteral("+1.23456789E-03"), &v));
    EXPECT_DOUBLE_EQ(v, 0.0012345678);
    ASSERT_TRUE(meter.ParseReply(QStringLiteral("-2.50000000E+01"), &v));
    EXPECT_DOUBLE_EQ(v, -25.0);
    EXPECT_FALSE(meter.ParseReply(QStringLiteral("E+1"), &v));
    // A Keithley reading not in the full form is refused, never read with a digit dropped;
    // the Fluke takes the same texts as they stand.
    for (const char* shortForm : {"+4.5E-03", "4.50000000E-03", "+4.500000000E-03", "+45.0000000E-04"}) {
        // The 7 is a mark that a refused parse must leave alone. It is set again in each round
        // because the type 2 parse below overwrites it with 0.0045.
        v = 7;
        meter.m_MeterType = 1;
        // Length alone does not decide: +45.0000000E-04 has the fifteen characters of a full
        // reading, but its point is in the wrong place.
        EXPECT_FALSE(meter.ParseReply(QString::fromLatin1(shortForm), &v)) << shortForm;
        EXPECT_EQ(v, 7);
        meter.m_MeterType = 2;
        ASSERT_TRUE(meter.ParseReply(QString::fromLatin1(shortForm), &v)) << shortForm;
        EXPECT_DOUBLE_EQ(v, 0.0045) << shortForm;
    }
    // Garbled lines are refused, never read as NaN, infinity or a hexadecimal number.
    v = 7;
    // +nan0000000E+00 is also as long as a true reading, and +9.99999999E+999 is beyond the range
    // of a double. No call here may succeed, so the 7 set once serves both types.
    for (int type : {1, 2}) {
        meter.m_MeterType = type;
        for (const char* bad : {"+nan0000000E+00", "-infxxxxxxxE-00", "+infinity00E+00",
                                "+9.99999999E+999", "           E+00"}) {
            EXPECT_FALSE(meter.ParseReply(QString::fromLatin1(bad), &v)) << type << bad;
            EXPECT_EQ(v, 7);
        }
    }
    meter.m_MeterType = 0;
    EXPECT_FALSE(meter.ParseReply(QStringLiteral("+1.23456789E-03"), &v));
}

namespace {
// Stands in for the main window and the set-up page: waits for the control's data event.
class Owner : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned id, WPARAM, LPARAM) override
    {
        if (id == WM_METER_DATA)
            g_Multimeter.m_DataArrived = true;
        if (id == WM_METER_READ) {
            // Replaces any earlier reading, so that a wait that runs out cannot leave an old value
            // for the test to accept.
            g_Multimeter.m_Value = -1000.0;
            // The nested loop goes on dispatching while this handler waits, so WM_METER_DATA can
            // enter OnMessage again and set the flag that the loop tests.
            if (RunNestedLoopUntil([] { return g_Multimeter.m_DataArrived; }, 20000)) {
                // The whole reading the meter writes below, however the line splits it.
                RunNestedLoopUntil([] { return g_Multimeter.m_Control->GetInBufferCount() >= 15; }, 20000);
                // The flag is cleared only after a successful read; a refused one leaves it set,
                // and the test checks for that at the end.
                if (g_Multimeter.ReadReply(nullptr))
                    g_Multimeter.m_DataArrived = false;
            }
        }
        return 0;
    }
};
}  // namespace

TEST(Multimeter, RequestAndReadThroughTheControl)
{
    TempInstallation inst;
    PseudoTerminal meterLine;
    ASSERT_TRUE(meterLine.LinkAsCom(10, inst.PortsFolder()));
    Owner owner;
    CMSComm control;
    control.SetEventTarget(&owner);
    g_Multimeter.m_Owner = &owner;
    g_Multimeter.SetMeterType(QStringLiteral("Fluck8845"));
    EXPECT_FALSE(g_Multimeter.OpenPort(&control, 11)) << "no such port";
    ASSERT_TRUE(g_Multimeter.OpenPort(&control, 10));

    SetSleepScale(0.1);
    // The meter answers once it has the query.
    std::thread meter([&] {
        // Nine bytes are the whole query: two line ends of two bytes each around the five of VAL?;
        // in between. A separate thread answers because the main one is inside RequestValue when
        // the reply is due.
        const QByteArray query = meterLine.Read(9, 20000);
        EXPECT_EQ(query, QByteArray("\r\nVAL?;\r\n"));
        meterLine.Write(QByteArray("+1.23456789E-03"));
    });
    EXPECT_TRUE(g_Multimeter.RequestValue());
    meter.join();
    SetSleepScale(1);
    EXPECT_DOUBLE_EQ(g_Multimeter.m_Value, 0.00123456789);
    EXPECT_FALSE(g_Multimeter.m_DataArrived);

    g_Multimeter.SetMeterType(QStringLiteral("none"));
    EXPECT_FALSE(g_Multimeter.RequestValue());
    EXPECT_TRUE(g_Multimeter.ClosePort());
    EXPECT_FALSE(control.GetPortOpen());
    // g_Multimeter outlives this test while owner and control are locals, so its pointers to them
    // are cleared before they dangle.
    g_Multimeter.m_Owner = nullptr;
    g_Multimeter.m_Control = nullptr;
}

TEST(Multimeter, AFloodingLineKeepsOnlyTheNewestBytesAndSaysSoOnce)
{
    TempInstallation inst;
    PseudoTerminal meterLine;
    ASSERT_TRUE(meterLine.LinkAsCom(12, inst.PortsFolder()));
    CMSComm control;
    control.SetCommPort(12);
    control.SetSettings(QStringLiteral("9600,n,8,1"));
    control.SetPortOpen(true);
    ASSERT_TRUE(control.GetPortOpen());

    testing::internal::CaptureStderr();
    const QByteArray chunk(4096, 'x');
    std::size_t largest = 0;
    // Nothing takes input out during this loop, so four times the limit cannot fit and old bytes
    // have to go.
    for (std::size_t sent = 0; sent < 4 * CMSComm::kInputLimit; sent += std::size_t(chunk.size())) {
        ASSERT_TRUE(meterLine.Write(chunk));
        largest = std::max(largest, control.GetInBufferCount());
    }
    ASSERT_TRUE(meterLine.Write("END!"));
    // Everything has reached the control once its input ends with the last bytes written.
    std::vector<std::uint8_t> input;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        largest = std::max(largest, control.GetInBufferCount());
        const std::vector<std::uint8_t> more = control.GetInput();
        largest = std::max(largest, more.size());
        input.insert(input.end(), more.begin(), more.end());
        if (input.size() >= 4 && std::string(input.end() - 4, input.end()) == "END!")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    control.SetPortOpen(false);
    const std::string err = testing::internal::GetCapturedStderr();
    // This has to be fatal: with fewer than four bytes, input.end() - 4 below would point before
    // the start.
    ASSERT_GE(input.size(), 4u);
    EXPECT_EQ(std::string(input.end() - 4, input.end()), "END!");
    EXPECT_LE(largest, CMSComm::kInputLimit);
    std::size_t reports = 0;
    for (std::size_t at = err.find("floods"); at != std::string::npos; at = err.find("floods", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << err;
}
