/*
 * Reads and writes the user's last choices as child elements of one LocalEntry root. A single
 * field table serves both directions, so a field added there is both loaded and saved.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

// In the order the file is written.
const FieldList<LocalEntryRecord>& LocalEntryFields()
{
    using R = LocalEntryRecord;
    static const FieldList<R> fields{
        Text("nameOfSeries", &R::nameOfSeries),
        Text("nameOfModel", &R::nameOfModel),
        Int("nrComForInstrument", &R::nrComForInstrument),
        Text("nameofMultiMeter", &R::nameofMultiMeter),
        Int("nrComForMultiMeter", &R::nrComForMultiMeter),
        Text("extendIP", &R::extendIP),
        Int("myPort", &R::myPort),
        Int("extendPort", &R::extendPort),
        Text("mc6extendIP", &R::mc6extendIP),
        Int("mc6myPort", &R::mc6myPort),
        Int("mc6extendPort", &R::mc6extendPort),
        Text("typeOfLanguadge", &R::typeOfLanguadge),
    };
    return fields;
}

// Gives a field's text for the file. The table may hold only QString and int members: std::get
// throws std::bad_variant_access for any other kind.
template <class R>
std::string FieldText(const R& record, const Field<R>& field)
{
    if (const auto* text = std::get_if<QString R::*>(&field.member))
        return CConfigXml::ToFileText(record.**text);
    return std::to_string(record.*std::get<int R::*>(field.member));
}

}  // namespace

bool CConfigXml::ReadLocalEntry(const QString& path, LocalEntryRecord& entry,
                                FileRefusal* refusal)
{
    TiXmlDocument document;
    if (!LoadDocument(path, document, filebounds::LocalEntry, refusal))
        return false;
    const TiXmlElement* root = document.RootElement();
    // A file with another root name is refused before entry is touched.
    if (!root || std::string_view(root->Value()) != "LocalEntry")
        return false;
    ReadChildren(entry, *root, LocalEntryFields());
    return true;
}

bool CConfigXml::WriteLocalEntry(const QString& path, LocalEntryRecord entry,
                                 SaveRefusal* refusal)
{
    TiXmlDocument document;
    // Nodes are written in the order they are linked, so the declaration must go in first.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", ""));
    auto* root = new TiXmlElement("LocalEntry");
    // LinkEndChild hands the node to its parent, which deletes it; nothing allocated here may be
    // deleted by hand.
    document.LinkEndChild(root);
    for (const Field<LocalEntryRecord>& field : LocalEntryFields().fields()) {
        auto* child = new TiXmlElement(field.key);
        const std::string text = FieldText(entry, field);
        // An empty value still gets its element, just without a text node.
        if (!text.empty())
            child->LinkEndChild(new TiXmlText(text));
        root->LinkEndChild(child);
    }
    return SaveDocument(path, document, refusal);
}
