/*
 * Loads the sensor tables into four lists, one for each known top-level element name. The file is
 * three levels deep: top-level element, class (GraduationGroup) and sensor type (GraduationEntry),
 * the last with three integer tables below it. The sensors are counted and bounded first, then a
 * second walk over the same tree builds the records. A group is filled completely before it is
 * appended to its list, and an unknown name or a missing table ends the read with false.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

const FieldList<GraduationEntry>& EntryFields()
{
    using R = GraduationEntry;
    static const FieldList<R> fields{
        MacroText("unit", &R::unit),
        Int("inputTypeCode", &R::inputTypeCode),
        Text("type", &R::type),
        MacroText("strDisplay", &R::strDisplay),
        Flt("max", &R::max),
        Flt("min", &R::min),
        Flt("rangeMin", &R::rangeMin),
        Dbl("absoluteError", &R::absoluteError),
        Dbl("relativeError", &R::relativeError),
        Dbl("cJCError", &R::cJCError),
        Dbl("interCoef", &R::interCoef),
    };
    return fields;
}

// Appends the integer text of every child of the first element of that name; false when the
// element is missing.
bool ReadTable(const TiXmlElement& entry, const char* name, std::vector<int>& table)
{
    // Values are appended, never replaced, so the caller must pass an empty table. An element
    // without children succeeds and adds nothing; only a missing element fails.
    const TiXmlElement* element = entry.FirstChildElement(name);
    if (!element)
        return false;
    for (const TiXmlElement* value = element->FirstChildElement(); value;
         value = value->NextSiblingElement())
        table.push_back(CConfigXml::ParseInteger(ElementText(*value)));
    return true;
}

}  // namespace

bool CConfigXml::ReadGraduationXml(const QString& path, std::vector<GraduationGroup>& ostraQarv,
                                   std::vector<GraduationGroup>& brennik,
                                   std::vector<GraduationGroup>& jaskZindel,
                                   std::vector<GraduationGroup>& wend, FileRefusal* refusal)
{
    TiXmlDocument document;
    const FileBounds& bounds = filebounds::Sensors;
    if (!LoadDocument(path, document, bounds, refusal))
        return false;
    long long sensors = 0;
    // The file may hold several top-level elements side by side, so the walk goes on from the root
    // to its siblings. Two classes with 5 and 7 types count as 12 sensors.
    for (const TiXmlElement* top = document.RootElement(); top; top = top->NextSiblingElement())
        for (const TiXmlElement* cls = top->FirstChildElement(); cls; cls = cls->NextSiblingElement())
            sensors += (long long)CountChildElements(*cls);
    if (RefuseRecords(RecordKind::Sensors, sensors, bounds, refusal))
        return false;

    // One working class and one working entry for the whole file: what an element omits it
    // inherits from its predecessor, across classes and groups.
    GraduationGroup group;
    GraduationEntry entry;
    for (const TiXmlElement* top = document.RootElement(); top; top = top->NextSiblingElement()) {
        const std::string_view name(top->Value());
        std::vector<GraduationGroup>* list = name == "SOstraQarv"   ? &ostraQarv
                                             : name == "SBrennik"   ? &brennik
                                             : name == "JaskZindel" ? &jaskZindel
                                             : name == "SWend"      ? &wend
                                                                    : nullptr;
        // An unknown top-level name refuses the whole file instead of being skipped. Lists filled
        // from earlier elements keep their groups.
        if (!list)
            return false;
        for (const TiXmlElement* cls = top->FirstChildElement(); cls;
             cls = cls->NextSiblingElement()) {
            // Only the first two attributes count, by position.
            const TiXmlAttribute* first = cls->FirstAttribute();
            if (!first)
                return false;
            // If the first attribute has another name, the group keeps the proType of the class
            // before it.
            if (std::string_view(first->Name()) == "proType")
                group.proType = FromFileText(first->Value());
            // The code is the second attribute whatever the first one is named.
            const TiXmlAttribute* second = first->Next();
            if (second && std::string_view(second->Name()) == "proTypeCode")
                group.proTypeCode = ParseInteger(second->Value());
            group.entries.reserve(CountChildElements(*cls));
            for (const TiXmlElement* type = cls->FirstChildElement(); type;
                 type = type->NextSiblingElement()) {
                ReadAttributes(entry, *type, EntryFields());
                // All three tables are required for each type, even if empty, since ReadTable
                // fails on a missing element.
                if (!ReadTable(*type, "table", entry.table) ||
                    !ReadTable(*type, "invTable", entry.invTable) ||
                    !ReadTable(*type, "cjcTable", entry.cjcTable))
                    return false;
                group.entries.push_back(entry);
                // Only the tables are emptied, because ReadTable appends: after a type with 3
                // values, the next one with 4 would otherwise hold 7. The scalar fields stay, for
                // the next type to inherit.
                entry.table.clear();
                entry.invTable.clear();
                entry.cjcTable.clear();
            }
            // Only the entries start over here; proType and proTypeCode must survive for the next
            // class to inherit.
            AppendAndEmpty(*list, group, &GraduationGroup::entries);
        }
    }
    return true;
}
