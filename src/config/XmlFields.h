#pragma once
// Table-driven reading of record fields: each field names its key, how its text is parsed and
// the member it fills. Used by every reader whose fields are plain attributes or keyed
// children.
#include "config/ConfigXml.h"
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <tinyxml.h>
#include <unordered_map>
#include <variant>
#include <vector>

namespace xmlfields {

enum class Rule : std::uint8_t
{
    Text,             // ANSI text
    MacroText,        // ANSI text with the text macros expanded
    Integer,          // C integer rule
    Double,           // C double rule
    Float,            // double rule, stored as float
    Byte,             // integer rule, low 8 bits
    IntegerAsDouble,  // integer rule, stored as double (a whole number)
    LowerTrue,        // true only for "true"
    LowerYes,         // true only for "yes"
    CapitalYes,       // true only for "Yes"
};

template <class R>
struct Field
{
    using Member = std::variant<QString R::*, int R::*, double R::*, float R::*,
                                std::uint8_t R::*, bool R::*>;
    const char* key;
    Rule rule;
    Member member;
};

// Typed constructors: the member type must fit the rule.
template <class R> Field<R> Text(const char* k, QString R::*m) { return {k, Rule::Text, m}; }
template <class R> Field<R> MacroText(const char* k, QString R::*m) { return {k, Rule::MacroText, m}; }
template <class R> Field<R> Int(const char* k, int R::*m) { return {k, Rule::Integer, m}; }
template <class R> Field<R> Dbl(const char* k, double R::*m) { return {k, Rule::Double, m}; }
template <class R> Field<R> Flt(const char* k, float R::*m) { return {k, Rule::Float, m}; }
template <class R> Field<R> Byte(const char* k, std::uint8_t R::*m) { return {k, Rule::Byte, m}; }
template <class R> Field<R> IntDbl(const char* k, double R::*m) { return {k, Rule::IntegerAsDouble, m}; }
template <class R> Field<R> LowerTrue(const char* k, bool R::*m) { return {k, Rule::LowerTrue, m}; }
template <class R> Field<R> LowerYes(const char* k, bool R::*m) { return {k, Rule::LowerYes, m}; }
template <class R> Field<R> CapitalYes(const char* k, bool R::*m) { return {k, Rule::CapitalYes, m}; }

template <class R>
void Store(R& record, const Field<R>& field, const char* bytes)
{
    const std::string_view text(bytes);
    switch (field.rule) {
    case Rule::Text:
        record.*std::get<QString R::*>(field.member) = CConfigXml::FromFileText(bytes);
        break;
    case Rule::MacroText:
        record.*std::get<QString R::*>(field.member) =
            CConfigXml::ReplaceTextMacros(CConfigXml::FromFileText(bytes));
        break;
    case Rule::Integer:
        record.*std::get<int R::*>(field.member) = CConfigXml::ParseInteger(text);
        break;
    case Rule::Double:
        record.*std::get<double R::*>(field.member) = CConfigXml::ParseDouble(text);
        break;
    case Rule::Float:
        record.*std::get<float R::*>(field.member) = CConfigXml::ParseFloat(text);
        break;
    case Rule::Byte:
        record.*std::get<std::uint8_t R::*>(field.member) = CConfigXml::ParseByte(text);
        break;
    case Rule::IntegerAsDouble:
        record.*std::get<double R::*>(field.member) = CConfigXml::ParseInteger(text);
        break;
    case Rule::LowerTrue:
        record.*std::get<bool R::*>(field.member) = text == "true";
        break;
    case Rule::LowerYes:
        record.*std::get<bool R::*>(field.member) = text == "yes";
        break;
    case Rule::CapitalYes:
        record.*std::get<bool R::*>(field.member) = text == "Yes";
        break;
    }
}

// A list of fields with a lookup by key.
template <class R>
class FieldList
{
public:
    FieldList(std::initializer_list<Field<R>> fields) : FieldList(std::vector<Field<R>>(fields)) {}
    explicit FieldList(std::vector<Field<R>> fields) : m_fields(std::move(fields))
    {
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            m_index.emplace(m_fields[i].key, static_cast<int>(i));
    }
    const std::vector<Field<R>>& fields() const { return m_fields; }
    const Field<R>* Find(const char* key) const
    {
        auto it = m_index.find(std::string_view(key));
        return it == m_index.end() ? nullptr : &m_fields[it->second];
    }
    int IndexOf(const char* key) const
    {
        auto it = m_index.find(std::string_view(key));
        return it == m_index.end() ? -1 : it->second;
    }

private:
    std::vector<Field<R>> m_fields;
    std::unordered_map<std::string_view, int> m_index;
};

// The text of an element's first text child; empty when it has none.
inline const char* ElementText(const TiXmlElement& element)
{
    const char* text = element.GetText();
    return text ? text : "";
}

// The number of child elements: lists of large records are sized once from it, since growing
// them moves every record at each doubling.
inline std::size_t CountChildElements(const TiXmlElement& element)
{
    std::size_t count = 0;
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement())
        ++count;
    return count;
}

// Visits every attribute in document order and stores the known ones. False when the element
// has no attribute at all.
template <class R>
bool ReadAttributes(R& record, const TiXmlElement& element, const FieldList<R>& fields)
{
    const TiXmlAttribute* attribute = element.FirstAttribute();
    if (!attribute)
        return false;
    for (; attribute; attribute = attribute->Next()) {
        if (const Field<R>* field = fields.Find(attribute->Name()))
            Store(record, *field, attribute->Value());
    }
    return true;
}

// Stores the text of the first child element of each key; later children of the same name
// and unknown children are ignored, missing keys leave their field alone.
template <class R>
void ReadChildren(R& record, const TiXmlElement& element, const FieldList<R>& fields)
{
    const std::size_t count = fields.fields().size();
    // Tables are small; a fixed bitmap avoids an allocation per element.
    std::uint64_t seenLow = 0;
    std::vector<bool> seenHigh;
    if (count > 64)
        seenHigh.assign(count - 64, false);
    for (const TiXmlElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const int index = fields.IndexOf(child->Value());
        if (index < 0)
            continue;
        if (index < 64) {
            if (seenLow & (std::uint64_t(1) << index))
                continue;
            seenLow |= std::uint64_t(1) << index;
        } else {
            if (seenHigh[index - 64])
                continue;
            seenHigh[index - 64] = true;
        }
        Store(record, fields.fields()[index], ElementText(*child));
    }
}

// Appends a copy of a working record whose inner list is moved along, leaving the working
// record with its other fields (inherited by the next element) and an empty list.
template <class R, class L>
void AppendAndEmpty(std::vector<R>& list, R& working, L R::*inner)
{
    L items = std::move(working.*inner);
    working.*inner = L{};
    list.push_back(working);
    list.back().*inner = std::move(items);
}

}  // namespace xmlfields
