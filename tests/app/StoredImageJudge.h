#pragma once
// The judge of what a unit keeps: a register temperature line's stored image, read through the
// simulator's own register map (by register name), against every rule its configuration pages
// apply to a value (the sensor's range and minimum span, the order of the pair, the PV unit of
// the sensor's quantity, the offsets, the output currents and their order), and against the
// values the technician was told were downloaded. Its facts are the program's catalogue of the
// selected model (the sensor group), so it runs with the window started and the model selected.
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace devsim {
struct RegisterDef;
}

namespace stored_judge {

enum class JudgedLine { Brennik, Nimbo, Dorsalo };

// The line the judge knows for a model's English name; none for the others.
std::optional<JudgedLine> JudgedLineOf(const QString& modelNameEng);

using StoredImage = std::vector<std::uint8_t>;

// One rule the image breaks: the item (register name) and why.
struct Breach
{
    QString item;
    QString why;
};

// What the technician was told a download stored: the value each register must now hold, as
// its page converts the accepted text (floats as single precision, codes as bytes).
struct Accepted
{
    std::map<QString, float> floats;
    std::map<QString, std::uint8_t> bytes;
    void Forget()
    {
        floats.clear();
        bytes.clear();
    }
};

// Every breach of the stored image, empty when the pages would take everything it holds.
std::vector<Breach> JudgeStored(JudgedLine line, const StoredImage& stored, const Accepted& accepted = {});

// The breaches as one line each, for a failure message.
QString BreachText(const std::vector<Breach>& breaches);

// The register of the line's simulator map by name (address and width); none when absent.
std::optional<devsim::RegisterDef> RegisterNamed(JudgedLine line, const char* name);

}  // namespace stored_judge
