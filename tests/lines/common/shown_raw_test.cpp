// Every numeric display of the configuration pages over its whole raw range: the text is the
// exact decimal of the raw (halves away from zero), a text the page shows converts to a raw
// that shows the same text again, and the raw an item keeps goes back while its text and its
// conversion stay.
#include "config/ConfigGlobals.h"
#include "framework/DecimalValues.h"
#include "lines/common/ModbusItems.h"
#include "lines/common/RegisterItems.h"
#include "lines/common/RegularItems.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/lumbo/ConfigLumboDlgs.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "support/ShownDecimals.h"

#include <QString>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

namespace shown_raw {

// (raw x multiplier + addend) / divisor to `decimals` places, halves away from zero, by
// integer arithmetic alone.
QString Oracle(std::int64_t raw, std::int64_t multiplier, std::int64_t addend, std::int64_t divisor, int decimals)
{
    std::int64_t power = 1;
    for (int k = 0; k < decimals; ++k)
        power *= 10;
    const __int128 numerator = (__int128(raw) * multiplier + addend) * power;
    // Half a unit is added with the sign of the numerator before the division truncates toward
    // zero, which rounds halves away from zero; the divisor must be positive. Raw 1 over 2000 to
    // three places: the numerator is 1000, twice is 2000 + 2000 = 4000, and 4000 / 4000 gives 1
    // unit, shown as 0.001.
    const __int128 twice = 2 * numerator + (numerator >= 0 ? divisor : -divisor);
    const auto units = static_cast<std::int64_t>(twice / (2 * __int128(divisor)));
    return ShownDecimal(units, decimals);
}

// A display that keeps every digit of its raw is swept at a stride; one that drops digits, raw by
// raw.
struct DisplayRow
{
    const char* name;
    // Both ends are tested whatever the step: the sweep stops before high, and high is then
    // checked on its own.
    std::int64_t low, high, step;
    std::function<QString(std::int64_t)> show;
    std::function<QString(std::int64_t)> oracle;
    // The raw a shown text converts to; false when the display takes no text back.
    std::function<bool(const QString&, std::int64_t*)> convert;
};

}  // namespace shown_raw


TEST(ShownRaw, EveryDisplayShowsItsRawExactlyAndItsTextsAreFixedPoints)
{
    CModbusScaledItem ms, tenths, signedMs;
    ms.m_Scale = 1000;
    tenths.m_Scale = 10;
    signedMs.m_Scale = 1000;
    signedMs.m_Signed = true;
    // The returned function refers to the item itself, not to a copy, so the items have to outlive
    // the table; they are locals declared before it.
    auto modbus = [](const CModbusScaledItem& item) {
        return [&item](const QString& text, std::int64_t* raw) {
            int r = 0;
            // A signed item converts to a signed number, while the sweep counts registers from 0
            // to 65535. The cast below turns -100 into 65436 so that the two can be compared.
            const bool ok = item.RawOf(text, &r);
            *raw = item.m_Signed ? static_cast<std::uint16_t>(r) : r;
            return ok;
        };
    };
    auto regular = [](bool voltage) {
        return [voltage](const QString& text, std::int64_t* raw) {
            long long r = 0;
            const bool ok = OutputValueToRaw(text, voltage, &r);
            *raw = r;
            return ok;
        };
    };
    CHeskLimitItem heskVolts(false, 300, 300, 3251);  // no unit label: volts
    ConfigOstraInputDlg::CObjTemOffset offset;
    ConfigOstraInputDlg::CObjTemUpper upper;
    auto viaItem = [](const CRegularValueItem& item) {
        return [&item](const QString& text, std::int64_t* raw) {
            long long r = 0;
            const bool ok = item.ToRaw(text, &r) && FitsU16(r);
            *raw = r;
            return ok;
        };
    };
    // The Ostra range item picks its scale from the sensor code in the global selection. The row's
    // show sets the code before each text, and the conversion that follows in check relies on it
    // still being there.
    auto sensorCode = [](int code) {
        return [code](std::int64_t) { g_Selection.version.selectedSensor[0].inputTypeCode = code; };
    };
    // Each oracle restates its scale in plain numbers. The Ostra offset is (raw - 2560) / 256, so
    // raw 0 is -10.00; the hundredths range is (raw - 15000) / 100, so raw 0 is -150.00. The Hesk
    // voltage takes raws from 32767 up as negative, the signed Jask display only those from 32768.
    const shown_raw::DisplayRow displays[] = {
        {"Ostra offset", 0, 65535, 1, [&](std::int64_t r) { return static_cast<CRegularValueItem&>(offset).FromRaw(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, -2560, 256, 2); }, viaItem(offset)},
        {"Ostra range, hundredths", 0, 65535, 7,
         [&](std::int64_t r) { sensorCode(136)(r); return static_cast<CRegularValueItem&>(upper).FromRaw(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, -15000, 100, 2); }, viaItem(upper)},
        {"Ostra range, thousandths", 0, 65535, 7,
         [&](std::int64_t r) { sensorCode(67)(r); return static_cast<CRegularValueItem&>(upper).FromRaw(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 1000, 3); }, viaItem(upper)},
        {"Ostra range, degrees", 0, 65535, 7,
         [&](std::int64_t r) { sensorCode(8)(r); return static_cast<CRegularValueItem&>(upper).FromRaw(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, -300, 1, 0); }, viaItem(upper)},
        {"Hesk current", 0, 65535, 7, [](std::int64_t r) { return CHeskLimitItem::CurrentText(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 1000, 3); },
         [](const QString& t, std::int64_t* raw) { return DecimalToRaw(t, {1000}, raw); }},
        {"Hesk voltage", 0, 65535, 1, [](std::int64_t r) { return CHeskLimitItem::VoltageText(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r > 32766 ? r - 65536 : r, 1, 0, 2500, 3); },
         [&](const QString& t, std::int64_t* raw) {
             int w = 0;
             const bool ok = heskVolts.RawOf(t, &w);
             *raw = w;
             return ok;
         }},
        {"Lumbo", 0, 65535, 7, [](std::int64_t r) { return CLumboLimitItem::TextOf(int(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 1000, 3); },
         [](const QString& t, std::int64_t* raw) {
             int w = 0;
             const bool ok = CLumboLimitItem::RawOf(t, &w);
             *raw = w;
             return ok;
         }},
        {"output mA", 0, 65535, 7, [](std::int64_t r) { return OutputValueFromRaw(int(r), false); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 1000, 3); }, regular(false)},
        {"output V, halved", 0, 65535, 1, [](std::int64_t r) { return OutputValueFromRaw(int(r), true); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 2000, 3); }, regular(true)},
        {"Pelko frequency", 0, (1LL << 36) - 1, 999983,
         [](std::int64_t r) { return CPelkoFrequencyItem::Text(r); }, [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 1000, 3); },
         [](const QString& t, std::int64_t* raw) {
             CPelkoFrequencyItem::Encoded words{};
             const bool ok = CPelkoFrequencyItem::Encode(t, false, &words);
             *raw = words.thousandths;
             return ok && words.hz10000 == words.thousandths * 10;
         }},
        {"Pelko input-fault ticks", 0, 499950, 7,
         [](std::int64_t r) { return ConfigOutputInfoDlg::CObjInputErrorOnTime::Text(r); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 500, 1); },
         [](const QString& t, std::int64_t* raw) { return DecimalToRaw(t, {500}, raw); }},
        {"Pelko fault output", 0, 65535, 7, [](std::int64_t r) { return ConfigOutputInfoDlg::CAlarmOutputItem::Text(r); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 100, 2); },
         [](const QString& t, std::int64_t* raw) { return DecimalToRaw(t, {100, 0, 1, DecimalRounding::Nearest}, raw); }},
        {"Jask ms", 0, 65535, 1, [&](std::int64_t r) { return ms.TextOf(std::uint16_t(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 1000, 1); }, modbus(ms)},
        {"Jask signed ms", 0, 65535, 1, [&](std::int64_t r) { return signedMs.TextOf(std::uint16_t(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r > 32767 ? r - 65536 : r, 1, 0, 1000, 1); }, modbus(signedMs)},
        {"Jask tenths", 0, 65535, 7, [&](std::int64_t r) { return tenths.TextOf(std::uint16_t(r)); },
         [](std::int64_t r) { return shown_raw::Oracle(r, 1, 0, 10, 1); }, modbus(tenths)},
    };
    for (const shown_raw::DisplayRow& d : displays) {
        SCOPED_TRACE(d.name);
        int wrong = 0, lossy = 0;
        // The raw itself need not come back from its text, only a raw that shows the same. At 2000
        // counts per volt raws 1 and 2 both show 0.001, so at most one of them can return as
        // itself.
        auto check = [&](std::int64_t raw) {
            const QString text = d.show(raw);
            // The count rises only on a mismatch and limits the printed failures to five per
            // display; the full count is still tested after the sweep.
            if (text != d.oracle(raw) && ++wrong <= 5)
                ADD_FAILURE() << raw << " shows " << text.toStdString() << ", not " << d.oracle(raw).toStdString();
            std::int64_t back = -1;
            // The signed Jask text below -32.768 rounds out of the register: only the kept raw
            // takes it back.
            if (!d.convert(text, &back))
                return;
            if (back == raw)
                return;
            ++lossy;
            if (d.show(back) != text && ++wrong <= 5)
                ADD_FAILURE() << text.toStdString() << " goes to " << back << ", shown " << d.show(back).toStdString();
        };
        for (std::int64_t raw = d.low; raw < d.high; raw += d.step)
            check(raw);
        check(d.high);
        EXPECT_EQ(wrong, 0);
        // The number of raws that came back as another raw goes into the test report; it does not
        // decide the result.
        RecordProperty(d.name, lossy);
    }
    // The sensor codes were set in the global selection, which later tests in the same process
    // would otherwise inherit.
    g_Selection = SelectionRecord{};
}

TEST(ShownRaw, RegisterFloatsAreShownFromTheirExactValueAndWrittenBackAsRead)
{
    CRegisterFloatItem item;
    int wrong = 0;
    for (const char* format : {"%.0f", "%.1f", "%.2f", "%.3f"}) {
        item.SetRegister(40, format);
        int decimals = 0, width = 0;
        // Takes the number of places from the format itself, 2 for "%.2f", so the exact text and
        // the item round to the same place.
        ASSERT_TRUE(DecimalFormat(format, &decimals, &width));
        // The bit patterns of positive floats rise with their values, so this walks from 2^-15 to
        // just under 2^23, from where floats have no fraction left. The stride gives close to ten
        // thousand values per format and sign.
        for (std::uint32_t bits = 0x38000000u; bits < 0x4B000000u; bits += 31991) {
            for (const std::uint32_t sign : {0u, 0x80000000u}) {
                const float value = std::bit_cast<float>(bits | sign);
                QString exact;
                ASSERT_TRUE(FloatToDecimal(value, decimals, &exact));
                const QString text = item.TextOf(value);
                if (text != exact && ++wrong <= 5)
                    ADD_FAILURE() << format << ' ' << value << " shows " << text.toStdString();
                // Typed back, the text is a float that shows the same text.
                float typed = 0;
                // The float itself need not return, only its text: under "%.0f" the value 2.25
                // shows 2, and 2 is another float with the same text.
                if (!DecimalToFloat(text, &typed) || item.TextOf(typed) != text) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << text.toStdString() << " does not show itself";
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// KeepRaw ties a raw to the text in m_Value at that moment and to a name for the conversion.
// KeptRaw hands the raw back only while both still match, so a register can be written as it was
// read instead of from a rounded text.
TEST(ShownRaw, AKeptRawGoesBackWhileItsTextAndConversionStay)
{
    CObjEditProcess item;
    std::int64_t raw = -1;
    EXPECT_FALSE(item.KeptRaw(QStringLiteral("V"), &raw));
    item.m_Value = QStringLiteral("0.000");
    // This raw is one the text alone would lose: at 2500 counts per volt raw 1 is 0.0004 V, shown
    // as 0.000, which converts to 0. m_Value has to be set first, because KeepRaw is not passed
    // the text.
    item.KeepRaw(1, QStringLiteral("V"));
    ASSERT_TRUE(item.KeptRaw(QStringLiteral("V"), &raw));
    EXPECT_EQ(raw, 1);
    // Another unit or scale: the text is a new value.
    EXPECT_FALSE(item.KeptRaw(QStringLiteral("mA"), &raw));
    // Typed away and back: still the text it showed.
    item.m_Value = QStringLiteral("0.0001");
    // The mismatch refuses the raw but does not drop it, as the next step shows.
    EXPECT_FALSE(item.KeptRaw(QStringLiteral("V"), &raw));
    item.m_Value = QStringLiteral("0.000");
    EXPECT_TRUE(item.KeptRaw(QStringLiteral("V"), &raw));
    // A value from a file or a flow is converted, even when it reads the same.
    item.ForgetRaw();
    // Text and unit both still match here, so the refusal comes from ForgetRaw alone.
    EXPECT_FALSE(item.KeptRaw(QStringLiteral("V"), &raw));
}
