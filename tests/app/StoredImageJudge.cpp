/*
 * Judges the bytes a device holds after a download against the limits its setting pages enforce,
 * and against the values the download reported as stored. JudgeStored wraps the image in a Reader,
 * which finds registers by name in the line's map, then runs the input checks, the output checks
 * and the comparison with the accepted values. All of them append to one list of breaches, so a
 * single call reports several faults together. An empty list means that no rule was broken.
 */
#include "StoredImageJudge.h"

#include "config/SensorRecords.h"
#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "framework/UnitTables.h"
#include "lines/common/RangeRules.h"
#include "lines/common/RegisterItems.h"

#include <QStringList>

#include <cmath>
#include <cstring>

namespace stored_judge {

namespace {

// The line selects the simulated device whose map gives each register's name, address and width.
const std::vector<devsim::RegisterDef>& MapOf(JudgedLine line)
{
    switch (line) {
    case JudgedLine::Brennik: return devsim::BrennikDevice::Map();
    case JudgedLine::Nimbo: return devsim::NimboDevice::Map();
    case JudgedLine::Dorsalo: return devsim::DorsaloDevice::Map();
    }
    // Reached only by a value that is none of the enumerators.
    return devsim::BrennikDevice::Map();
}

// A rule of one float item as its page states it: inclusive limits in the value's own unit.
struct FloatLimits
{
    // The register's name without a channel prefix, which JudgeOutput puts in front.
    const char* name;
    double minimum, maximum;
};

// The output page's currents: Nimbo's own low limits, the common page's elsewhere.
std::vector<FloatLimits> OutputLimits(JudgedLine line)
{
    // An OutLow of 2 passes on Brennik, where the floor is 0, but is a breach on Nimbo, where it
    // is 3.5.
    const bool nimbo = line == JudgedLine::Nimbo;
    std::vector<FloatLimits> limits = {
        {"OutHigh", 8, 23.5},
        {"OutLow", nimbo ? 3.5 : 0, 16},
        {"OutMax", 8, 23.5},
        {"OutMin", nimbo ? 3.0 : 0, 16},
        {"OutBreak", nimbo ? 3.0 : 0, 23.5},
        {"OutShort", nimbo ? 3.0 : 0, 23.5},
        {"OutputGain", 0.1, 4},
    };
    return limits;
}

// Turns a register name into the value stored at its address. An unknown name or a register beyond
// the end of the image gives nullopt, and the caller decides whether that is a breach. The image
// is held by reference and must outlive the reader.
class Reader
{
public:
    Reader(JudgedLine line, const StoredImage& stored) : m_Line(line), m_Stored(stored) {}

    std::optional<float> Float(const QString& name) const
    {
        const auto def = Def(name);
        // All four bytes must lie inside the image: a float at address 96 needs at least 100
        // bytes.
        if (!def || def->width != 4 || def->address + 4 > m_Stored.size())
            return std::nullopt;
        // The most significant byte comes first: 41 A0 00 00 gives 0x41A00000, which is 20.0. The
        // bits are copied with memcpy because reading them through a float pointer would break the
        // aliasing rules.
        const std::uint32_t bits = std::uint32_t(m_Stored[def->address]) << 24 | std::uint32_t(m_Stored[def->address + 1]) << 16 |
                                   std::uint32_t(m_Stored[def->address + 2]) << 8 | m_Stored[def->address + 3];
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::optional<std::uint8_t> Byte(const QString& name) const
    {
        const auto def = Def(name);
        // The width is not checked, so a wider register yields its first byte.
        if (!def || def->address >= m_Stored.size())
            return std::nullopt;
        return m_Stored[def->address];
    }

private:
    std::optional<devsim::RegisterDef> Def(const QString& name) const
    {
        for (const devsim::RegisterDef& def : MapOf(m_Line))
            if (name == QLatin1String(def.name))
                return def;
        return std::nullopt;
    }
    JudgedLine m_Line;
    const StoredImage& m_Stored;
};

QString Number(double value)
{
    // Nine significant digits are enough to tell any two different floats apart in a message.
    return QString::number(value, 'g', 9);
}

// The sensor code of the line's bytes as the input page decodes it; none for a class without one.
std::optional<int> SensorCode(JudgedLine line, const Reader& image)
{
    switch (line) {
    // High byte 1 and low byte 3 give 1 * 256 + 3 = 259. The bytes are dereferenced without a
    // test, so the image must reach the sensor registers.
    case JudgedLine::Nimbo: return *image.Byte(QStringLiteral("SensorCodeHigh")) * 256 + *image.Byte(QStringLiteral("SensorCodeLow"));
    // The class picks the register to read: 0 takes SensorCodeA as it is, 1 adds 256 to
    // SensorCodeB, so 5 becomes 261, and 2 means code 512 with no code byte read.
    case JudgedLine::Brennik: {
        const int c = *image.Byte(QStringLiteral("SensorClass"));
        if (c == 0)
            return *image.Byte(QStringLiteral("SensorCodeA"));
        if (c == 1)
            return 256 + *image.Byte(QStringLiteral("SensorCodeB"));
        if (c == 2)
            return 512;
        return std::nullopt;
    }
    // Classes 0 and 1 share one code register here, so class 1 with byte 5 gives 261.
    case JudgedLine::Dorsalo: {
        const int c = *image.Byte(QStringLiteral("SensorClass"));
        if (c <= 1)
            return c * 256 + *image.Byte(QStringLiteral("SensorCode"));
        if (c == 2)
            return 512;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

const GraduationEntry* SensorOfCode(int code)
{
    // MatchingGroup takes no argument, so the group depends on state outside this judge and must
    // fit the image being judged.
    if (const GraduationGroup* group = CSensorItem::MatchingGroup())
        for (const GraduationEntry& entry : group->entries)
            if (entry.inputTypeCode == code)
                return &entry;
    return nullptr;
}

// Each check needs the one before it: without a sensor there is no quantity to compare the unit
// with, and without a fitting unit the range cannot be converted. The first three failures
// therefore return at once, while the later checks add up.
void JudgeInput(JudgedLine line, const Reader& image, std::vector<Breach>* breaches)
{
    const auto code = SensorCode(line, image);
    const GraduationEntry* sensor = code ? SensorOfCode(*code) : nullptr;
    if (!sensor) {
        breaches->push_back({QStringLiteral("Graduation"), QStringLiteral("the sensor bytes name no sensor of the model (code %1)")
                                                               .arg(code ? QString::number(*code) : QStringLiteral("none"))});
        return;
    }
    const UnitCodeTable& table = line == JudgedLine::Nimbo ? ConverterUnitCodesWithoutCurrent() : RegisterPvUnitCodes();
    const int unitCode = *image.Byte(QStringLiteral("PvUnit"));
    const QString unit = UnitCodeText(table, unitCode);
    int known = 0;
    // The code is turned into text and back; a text the table does not know means the stored code
    // is no unit. The number found is not used further.
    if (!UnitCodeOf(table, unit, &known)) {
        breaches->push_back({QStringLiteral("PvUnit"), QStringLiteral("code %1 is no unit").arg(unitCode)});
        return;
    }
    if (!SameQuantity(unit, sensor->unit)) {
        breaches->push_back({QStringLiteral("PvUnit"), QStringLiteral("%1 is not of the quantity of %2 (%3)")
                                                           .arg(unit, sensor->strDisplay.trimmed(), sensor->unit)});
        return;
    }
    const float upper = *image.Float(QStringLiteral("TemUpper"));
    const float lower = *image.Float(QStringLiteral("TemLower"));
    // The sensor's limits and the stored values are both converted to the base unit, so a range
    // stored in one unit can be compared with limits given in another. The message still shows
    // each in its own unit.
    const double minimum = ToBaseUnit(sensor->min, sensor->unit), maximum = ToBaseUnit(sensor->max, sensor->unit);
    for (const auto& [name, value] : {std::pair{QStringLiteral("TemUpper"), upper}, std::pair{QStringLiteral("TemLower"), lower}})
        if (!InsideRange(ToBaseUnit(value, unit), minimum, maximum))
            breaches->push_back({name, QStringLiteral("%1 %2 lies outside %3's %4..%5 %6")
                                           .arg(Number(value), unit, sensor->strDisplay.trimmed(), Number(sensor->min),
                                                Number(sensor->max), sensor->unit)});
    // The Dorsalo page sets no rule between the two.
    if (line != JudgedLine::Dorsalo) {
        const RangePairFault fault = JudgeRangePair(upper, lower, unit, *sensor);
        // Both faults of the pair are reported under TemUpper, and other results of JudgeRangePair
        // add no breach here.
        if (fault == RangePairFault::Inverted)
            breaches->push_back({QStringLiteral("TemUpper"), QStringLiteral("the range %1..%2 %3 is inverted").arg(Number(lower), Number(upper), unit)});
        else if (fault == RangePairFault::BelowMinimumSpan)
            breaches->push_back({QStringLiteral("TemUpper"), QStringLiteral("the range %1..%2 %3 is narrower than %4's %5 %6")
                                                                 .arg(Number(lower), Number(upper), unit, sensor->strDisplay.trimmed(),
                                                                      Number(sensor->rangeMin), sensor->unit)});
    }
    // A line whose map lacks one of these offsets is not faulted for it. A value of 15 is a breach
    // for TemOffset but passes for ResisOffset.
    for (const FloatLimits& rule : {FloatLimits{"TemOffset", -10, 10}, FloatLimits{"ResisOffset", -20, 20}}) {
        const auto value = image.Float(QLatin1String(rule.name));
        if (value && !InsideRange(*value, rule.minimum, rule.maximum))
            breaches->push_back({QLatin1String(rule.name), QStringLiteral("%1 lies outside %2..%3").arg(Number(*value), Number(rule.minimum), Number(rule.maximum))});
    }
}

// Judges one output channel. The prefix goes before each register name, so "CH1 " with OutHigh
// reads "CH1 OutHigh", and an empty prefix serves the lines with a single output.
void JudgeOutput(JudgedLine line, const Reader& image, const QString& prefix, std::vector<Breach>* breaches)
{
    for (const FloatLimits& rule : OutputLimits(line)) {
        const QString name = prefix + QLatin1String(rule.name);
        const auto value = image.Float(name);
        // Unlike the offsets on the input side, these registers are required, so a missing one is
        // itself a breach.
        if (!value)
            breaches->push_back({name, QStringLiteral("is not in the map")});
        else if (!InsideRange(*value, rule.minimum, rule.maximum))
            breaches->push_back({name, QStringLiteral("%1 mA lies outside %2..%3").arg(Number(*value), Number(rule.minimum), Number(rule.maximum))});
    }
    const QString damp = prefix + QLatin1String(line == JudgedLine::Dorsalo ? "Damping" : "Damp");
    // Damping is judged only when the register can be read.
    if (const auto value = image.Float(damp); value && !InsideRange(*value, 0, 10))
        breaches->push_back({damp, QStringLiteral("%1 s lies outside 0..10").arg(Number(*value))});
    const auto high = image.Float(prefix + QStringLiteral("OutHigh")), low = image.Float(prefix + QStringLiteral("OutLow"));
    const auto max = image.Float(prefix + QStringLiteral("OutMax")), min = image.Float(prefix + QStringLiteral("OutMin"));
    // The order rules need all four currents; a missing one has already been reported by the loop
    // above.
    if (!high || !low || !max || !min)
        return;
    // The three tests together demand OutMin <= OutLow <= OutHigh <= OutMax, with equality
    // allowed. OutHigh 21 with OutMax 20.5 passes both single limits of 8..23.5 but is a breach
    // here.
    if (*high > *max)
        breaches->push_back({prefix + QStringLiteral("OutHigh"), QStringLiteral("%1 above OutMax %2").arg(Number(*high), Number(*max))});
    if (*low > *high)
        breaches->push_back({prefix + QStringLiteral("OutLow"), QStringLiteral("%1 above OutHigh %2").arg(Number(*low), Number(*high))});
    if (*min > *low)
        breaches->push_back({prefix + QStringLiteral("OutMin"), QStringLiteral("%1 above OutLow %2").arg(Number(*min), Number(*low))});
}

}  // namespace

std::optional<JudgedLine> JudgedLineOf(const QString& modelNameEng)
{
    // The hyphen is part of the prefix and case counts, so a bare "Brennik" belongs to no judged
    // line.
    if (modelNameEng.startsWith(QLatin1String("Brennik-")))
        return JudgedLine::Brennik;
    if (modelNameEng.startsWith(QLatin1String("Nimbo-")))
        return JudgedLine::Nimbo;
    if (modelNameEng.startsWith(QLatin1String("Dorsalo-")))
        return JudgedLine::Dorsalo;
    return std::nullopt;
}

std::optional<devsim::RegisterDef> RegisterNamed(JudgedLine line, const char* name)
{
    // Gives the whole definition, so a caller can reach the register's address and width. The name
    // must match exactly, including any channel prefix.
    for (const devsim::RegisterDef& def : MapOf(line))
        if (std::strcmp(def.name, name) == 0)
            return def;
    return std::nullopt;
}

std::vector<Breach> JudgeStored(JudgedLine line, const StoredImage& stored, const Accepted& accepted)
{
    std::vector<Breach> breaches;
    const Reader image(line, stored);
    // An early return inside the input checks does not stop the output checks below.
    JudgeInput(line, image, &breaches);
    // Dorsalo's map names its output registers per channel, so each channel is judged by itself.
    if (line == JudgedLine::Dorsalo) {
        JudgeOutput(line, image, QStringLiteral("CH1 "), &breaches);
        JudgeOutput(line, image, QStringLiteral("CH2 "), &breaches);
    } else {
        JudgeOutput(line, image, QString(), &breaches);
    }
    for (const auto& [name, value] : accepted.floats) {
        const auto held = image.Float(name);
        // Compared without tolerance. A value that is also outside its limits gets a second breach
        // here, and a register that cannot be read is reported as holding nothing.
        if (!held || *held != value)
            breaches.push_back({name, QStringLiteral("holds %1, the download said it stored %2")
                                           .arg(held ? Number(*held) : QStringLiteral("nothing"), Number(value))});
    }
    for (const auto& [name, value] : accepted.bytes) {
        const auto held = image.Byte(name);
        if (!held || *held != value)
            breaches.push_back({name, QStringLiteral("holds code %1, the download said it stored %2")
                                          .arg(held ? QString::number(*held) : QStringLiteral("nothing"))
                                          .arg(value)});
    }
    return breaches;
}

QString BreachText(const std::vector<Breach>& breaches)
{
    QStringList lines;
    // One line per breach, in the order the checks found them; no breaches give an empty text.
    for (const Breach& breach : breaches)
        lines << breach.item + QStringLiteral(": ") + breach.why;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace stored_judge
