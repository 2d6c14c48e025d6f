#include "config/ConfigXml.h"
#include "config/XmlFields.h"

#include <QByteArray>
#include <string>

using namespace xmlfields;

namespace {

constexpr const char* kRawAttribute = "raw";
constexpr const char* kConversionAttribute = "conversion";

// One parameter as Save writes it.
TiXmlElement* ParamElement(const QString& key, const QString& value)
{
    auto* element = new TiXmlElement(CConfigXml::ToFileText(CConfigXml::EncodeElementName(key)));
    const std::string text = CConfigXml::ToFileText(value);
    if (!text.empty())
        element->LinkEndChild(new TiXmlText(text));
    return element;
}

// A parameter's value as Open reads it.
QString ParamValue(const TiXmlElement& element)
{
    return CConfigXml::ReplaceTextMacros(CConfigXml::FromFileText(ElementText(element)));
}

}  // namespace

bool CConfigXml::SaveParamFile(const QString& path, ParamFileRecord record,
                               SaveRefusal* refusal)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", ""));
    auto* root = new TiXmlElement("Model");
    root->SetAttribute("Model", ToFileText(record.modelName));
    document.LinkEndChild(root);
    for (const ParamPair& pair : record.params) {
        TiXmlElement* element = ParamElement(pair.key, pair.value);
        if (pair.hasRaw) {
            element->SetAttribute(kRawAttribute, std::to_string(pair.raw).c_str());
            element->SetAttribute(kConversionAttribute, ToFileText(pair.conversion).c_str());
        }
        root->LinkEndChild(element);
    }
    return SaveDocument(path, document, refusal);
}

bool CConfigXml::ParamValueReadsBack(const QString& value)
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("Model");
    document.LinkEndChild(root);
    root->LinkEndChild(ParamElement(QStringLiteral("Value"), value));
    TiXmlPrinter printer;
    TiXmlDocument back;
    if (!document.Accept(&printer) || !ParseDocument(printer.Str(), back) || !back.RootElement())
        return false;
    const TiXmlElement* element = back.RootElement()->FirstChildElement();
    return element && ParamValue(*element) == value;
}

bool CConfigXml::LoadParamFile(const QString& path, ParamFileRecord& record,
                               FileRefusal* refusal)
{
    TiXmlDocument document;
    const FileBounds& bounds = filebounds::ParamFile;
    if (!LoadDocument(path, document, bounds, refusal))
        return false;
    TiXmlElement* root = document.RootElement();
    if (!root || std::string_view(root->Value()) != "Model")
        return false;
    // The model name is the first attribute, whatever it is called.
    const TiXmlAttribute* first = root->FirstAttribute();
    if (!first)
        return false;
    // Every parameter is applied to the pages and shown: their number is bounded first.
    if (RefuseRecords(RecordKind::Parameters, (long long)CountChildElements(*root), bounds, refusal))
        return false;
    record.modelName = FromFileText(first->Value());
    // Each element goes once its pair holds its text: a file of long values is not held twice.
    for (TiXmlElement* e = root->FirstChildElement(); e;) {
        ParamPair pair{DecodeElementName(FromFileText(e->Value())), ParamValue(*e)};
        // A raw that is no whole number is no raw: the text alone counts.
        const char* raw = e->Attribute(kRawAttribute);
        const char* conversion = e->Attribute(kConversionAttribute);
        if (raw && conversion) {
            bool ok = false;
            const qlonglong number = QByteArray(raw).toLongLong(&ok);
            if (ok) {
                pair.hasRaw = true;
                pair.raw = number;
                pair.conversion = FromFileText(conversion);
            }
        }
        record.params.push_back(std::move(pair));
        TiXmlElement* next = e->NextSiblingElement();
        root->RemoveChild(e);
        e = next;
    }
    return true;
}
