// Reading the reference multimeter: the reply parsers of both meters and both links, and the
// reader against the simulated meters (lag, garbage, silence).
#include "automation/StepCodes.h"
#include "comm/DeviceComm.h"
#include "comm/Framings.h"
#include "comm/Multimeter.h"
#include "devsim/MeterDevice.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstallation.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using devsim::MeterDevice;

// Both meters are opened with the same 9600 baud, 8N1 settings; only NameID differs between the
// cases.
PortTypeRecord Profile(const char* name)
{
    PortTypeRecord p;
    p.NameID = QString::fromLatin1(name);
    p.BaudRate = 9600;
    p.Parity = QStringLiteral("N");
    p.DataBits = 8;
    p.StopBits = 1;
    return p;
}

// The main window's part in a transaction: the channel's reply timing.
class ChannelOwner : public MessageTarget
{
public:
    // Registers itself as the global channel's owner, so one must be alive while a test reads
    // through g_MeterComm.
    ChannelOwner() { g_MeterComm.m_Owner = this; }
    ~ChannelOwner() override
    {
        // The port is closed while the owner is still set; clearing the pointer first would leave
        // the channel open without its owner.
        g_MeterComm.ClosePort();
        g_MeterComm.m_Owner = nullptr;
    }
    LRESULT OnMessage(unsigned id, WPARAM w, LPARAM) override
    {
        if (id == WM_SERIAL_SENT)
            g_MeterComm.OnReplySent(w);
        else if (id == WM_SERIAL_BYTE)
            g_MeterComm.OnReplyByte(w);
        return 0;
    }
    // Only the channel's own timer is passed on; other ids are ignored.
    void OnTimer(unsigned id) override
    {
        if (id == g_MeterComm.TimerId())
            g_MeterComm.OnReplyTimer();
    }
};

}  // namespace

TEST(MeterReader, ParsesOneNumberAndNothingElse)
{
    struct Case
    {
        int type;
        const char* reply;
        std::optional<double> value;
    };
    // Type 2 expects six decimals and type 1 eight, each with a two-digit exponent. Prompts, line
    // ends and blanks around the number are tolerated, but a short mantissa, a one-digit exponent
    // or a trailing "x" fails the whole reply. Type 0 reads nothing, even from a well-formed
    // number.
    const Case cases[] = {
        {2, "+1.234567E-01", 0.1234567},
        {2, "+1.234567E-01\r\n=>\r\n", 0.1234567},
        {2, "=>\r\n+1.234567E-01\r", 0.1234567},
        {1, "+1.23456789E-03\r", 0.00123456789},
        // The Keithley keeps its sign.
        {1, "-2.50000000E+01\r", -25.0},
        {2, "  -4.000000E-03  ", -0.004},
        {2, "=>\r\n", std::nullopt},
        {2, "", std::nullopt},
        {2, "OVERLOAD ERR", std::nullopt},
        {2, "+1.2345", std::nullopt},
        {2, "+1.234567E-0", std::nullopt},
        {1, "+1.23456789E-03x", std::nullopt},
        {0, "+1.23456789E-03", std::nullopt},
    };
    for (const Case& c : cases) {
        CMeterReader reader;
        reader.m_MeterType = c.type;
        // A marker no row expects, so a failed parse that still wrote to the output shows up.
        double v = 12345;
        const bool ok = reader.ParseReply(QString::fromLatin1(c.reply), &v);
        EXPECT_EQ(ok, c.value.has_value()) << c.reply;
        if (c.value && ok) {
            EXPECT_DOUBLE_EQ(v, *c.value) << c.reply;
        }
        if (!c.value) {
            EXPECT_EQ(v, 12345) << "no reading leaves the value: " << c.reply;
        }
    }
}

TEST(MeterReader, MeterTypeAndResultTexts)
{
    CMeterReader reader;
    // "Fluck8845" is the spelling the code knows, and it selects type 2; the usual spelling counts
    // as unknown, so correcting it here would break the test.
    reader.SetMeterType(QStringLiteral("Fluck8845"));
    EXPECT_EQ(reader.m_MeterType, 2);
    reader.SetMeterType(QStringLiteral("Fluke8845"));
    EXPECT_EQ(reader.m_MeterType, 2) << "an unknown name keeps the type";
    reader.SetMeterType(QStringLiteral("Keithley2000"));
    EXPECT_EQ(reader.m_MeterType, 1);

    // Codes 0 and 15 have no text of their own and share the fallback; only 1 and 2 count as
    // success.
    const std::pair<int, const char*> texts[] = {
        {1, "操作成功！"}, {2, "操作成功，数据返回！"}, {6, "没有找到操作对象！"},
        {12, "万用表读取数据失败！"}, {14, "操作人为中断！"}, {0, "状态未识别！"}, {15, "状态未识别！"}};
    for (const auto& [code, text] : texts) {
        QString got;
        EXPECT_EQ(CMeterReader::GetResultText(code, &got), code == 1 || code == 2) << code;
        EXPECT_EQ(got, QString::fromUtf8(text)) << code;
    }
}

TEST(MeterReader, FlukeWindowEndsAtTheLineEnd)
{
    struct Case
    {
        const char* bytes;
        const char* reply;  // nullptr: no reply yet
    };
    // A number is a reply only once its line end has arrived; the same digits without one must
    // keep the reader waiting. The reply keeps the carriage return but drops the line feed, and a
    // prompt before or after the number is left out.
    const Case cases[] = {
        // A prompt right behind the number no longer lends the exponent its characters.
        {"+1.234567E-01\r\n=", "+1.234567E-01\r"},
        {"+1.234567E-01\r\n", "+1.234567E-01\r"},
        {"=>\r\n+1.234567E-01\r\n", "+1.234567E-01\r"},
        {"+1.234567E-01", nullptr},
        {"=>\r\n", nullptr},
    };
    for (const Case& c : cases) {
        MeterExchangeRecord fluke;
        const std::string text = c.bytes;
        const bool ok = ParseFlukeReply(Bytes(text.begin(), text.end()), fluke);
        EXPECT_EQ(ok, c.reply != nullptr) << c.bytes;
        if (c.reply) {
            EXPECT_EQ(fluke.reply, QString::fromLatin1(c.reply));
        }
    }
    // Chains the two stages: what ParseFlukeReply cuts out, carriage return included, must be
    // accepted by the reader's own ParseReply.
    CMeterReader reader;
    reader.m_MeterType = 2;
    double v = 0;
    MeterExchangeRecord fluke;
    const std::string prompted = "+1.234567E-01\r\n=";
    ASSERT_TRUE(ParseFlukeReply(Bytes(prompted.begin(), prompted.end()), fluke));
    ASSERT_TRUE(reader.ParseReply(fluke.reply, &v));
    EXPECT_DOUBLE_EQ(v, 0.1234567);
}

// CMyMultimeter has its own parser with different digit rules from CMeterReader: here type 2 takes
// all eight decimals, while type 1 loses the last one, so 1.23456789E-03 is read as 1.2345678E-03.
TEST(MeterReader, ControlReplyIsTrimmedBeforeTheExponentIsRead)
{
    CMyMultimeter meter;
    double v = 0;
    meter.m_MeterType = 2;
    ASSERT_TRUE(meter.ParseReply(QStringLiteral("+1.23456789E-03\r"), &v));
    EXPECT_DOUBLE_EQ(v, 0.00123456789);
    meter.m_MeterType = 1;
    ASSERT_TRUE(meter.ParseReply(QStringLiteral("+1.23456789E-03\r\n"), &v));
    EXPECT_DOUBLE_EQ(v, 0.0012345678) << "the Keithley's last digit is still dropped";
    // A prompt with no number yields an empty text, and a prompt behind a number is cut off with
    // the line end.
    EXPECT_EQ(MeterNumberText(QStringLiteral("=>\r\n")), QString());
    EXPECT_EQ(MeterNumberText(QStringLiteral("+1.234567E-01\r\n=>")), QStringLiteral("+1.234567E-01"));
}

TEST(MeterReader, ReadsTheSimulatedMetersOverTheChannel)
{
    TempInstallation inst;
    MessageBoxRecorder boxes;
    // Declared after the installation, so it is destroyed first and closes the port before the
    // temporary folder goes away.
    ChannelOwner owner;
    struct Case
    {
        MeterDevice::Model model;
        const char* profile;
        int type;
    };
    const Case cases[] = {{MeterDevice::Model::Keithley2000, "COMforKeithley2000", 1},
                          {MeterDevice::Model::Fluke8845, "COMforFluck8845", 2}};
    // Each meter gets its own port number, 11 and then 12, so the second case can't meet anything
    // left from the first.
    int com = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        MeterDevice meter(inst.PortsFolder(), com, c.model);
        // Only the type 2 meter sends prompts around its numbers.
        meter.SetPrompt(c.type == 2);
        ASSERT_TRUE(g_MeterComm.OpenPort(com, Profile(c.profile)));
        CMeterReader reader;
        reader.m_MeterType = c.type;
        double v = 0;
        // Set, not scripted: a busy machine may ask again, and the meter reads the same.
        meter.SetReading(-0.0045);
        ASSERT_TRUE(reader.ReadValue(&g_MeterComm, &v));
        EXPECT_DOUBLE_EQ(v, -0.0045);
        // A second, different value shows that each read fetches a new reply instead of repeating
        // the last reading.
        meter.SetReading(12.5);
        ASSERT_TRUE(reader.ReadValue(&g_MeterComm, &v));
        EXPECT_DOUBLE_EQ(v, 12.5);

        // Each of these replies must make the read fail and leave the caller's value at 99.
        for (auto kind : {MeterDevice::Reply::Garbage, MeterDevice::Reply::HalfNumber,
                          MeterDevice::Reply::LonePrompt}) {
            meter.SetReplyKind(kind);
            v = 99;
            EXPECT_FALSE(reader.ReadValue(&g_MeterComm, &v));
            EXPECT_EQ(v, 99);
        }
        // Normal replies are restored before the lag step, which would otherwise fail because of
        // the last bad reply kind.
        meter.SetReplyKind(MeterDevice::Reply::Reading);

        // Lag: the first query is answered only when the next request's line end comes, so
        // the second attempt of the same read gets it.
        meter.SetLag(true);
        meter.ScriptReadings({3.25});
        meter.ResetRequests();
        ASSERT_TRUE(reader.ReadValue(&g_MeterComm, &v));
        EXPECT_DOUBLE_EQ(v, 3.25);
        // The channel is global and shared by both cases, so it is closed before this meter is
        // destroyed and the next port is opened.
        g_MeterComm.ClosePort();
        ++com;
    }
    CMeterReader none;
    double v = 0;
    EXPECT_FALSE(none.ReadValue(&g_MeterComm, &v)) << "no meter type, no reading";
}
