/*
 * Turns step messages from the network into a StepRecord and prints records back as "Step" XML.
 * Incoming bytes go through xmltext::Parse, then ReadChildren copies the children listed in
 * CommandFields into the record. Outgoing records become a list of name and text pairs that
 * PrintStep builds into a document and prints. Nothing is kept between calls except the constant
 * lookup tables.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

#include <utility>

using namespace xmlfields;

namespace {

// The list has no statusCode: a status sent in a command is skipped as an unknown child and the
// record keeps the one it had.
const FieldList<StepRecord>& CommandFields()
{
    using R = StepRecord;
    static const FieldList<R> fields{
        Text("CommandStr", &R::CommandStr),
        Text("modelName", &R::modelName),
        Text("region", &R::region),
        Text("actionCommand", &R::actionCommand),
        Text("targetObject", &R::targetObject),
        Text("valueRecv", &R::valueRecv),
        Text("valueSend", &R::valueSend),
        Text("timeStamp", &R::timeStamp),
    };
    return fields;
}

}  // namespace

// Fields the message leaves out keep the value step came in with. When this returns false, neither
// step nor read has been changed.
bool CConfigXml::ParseStepMessage(std::string command, StepRecord& step, StepTextRead* read)
{
    // The command comes from the network: the size and nesting bounds of a file apply, but a
    // parse error after the root element does not refuse it.
    TiXmlDocument document;
    xmltext::ParseOptions options;
    options.normaliseLineEnds = false;
    options.refuseNul = false;  // a datagram ends at its first NUL
    const xmltext::Refusal refusal = xmltext::Parse(std::move(command), document, options);
    // Malformed passes here because the root may already have been built before the error; the
    // check for a root below decides whether there is anything to use.
    if (refusal != xmltext::Refusal::None && refusal != xmltext::Refusal::Malformed)
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return false;
    ReadChildren(step, *root, CommandFields());
    if (read) {
        *read = StepTextRead{};
        // Tells the caller whether the text parsed to its end, since a malformed message can still
        // return true.
        read->whole = refusal == xmltext::Refusal::None;
        static const std::pair<const char*, StepFieldBit> kBits[] = {
            {"CommandStr", kNamesCommandStr}, {"modelName", kNamesModelName},
            {"region", kNamesRegion},         {"actionCommand", kNamesAction},
            {"targetObject", kNamesTarget},   {"valueRecv", kNamesValueRecv},
            {"valueSend", kNamesValueSend},   {"timeStamp", kNamesTimeStamp},
        };
        // A child that is present but empty sets its bit too, which lets the caller tell an
        // emptied field from one that was not sent.
        for (const auto& [name, bit] : kBits)
            if (root->FirstChildElement(name))
                read->named |= bit;
    }
    return true;
}

namespace {

// The document owns the linked nodes and frees them on return. text is assigned only after
// printing succeeds, so a failure leaves it as it was.
bool PrintStep(QString& text, const std::pair<const char*, const QString*>* children, std::size_t count)
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("Step");
    document.LinkEndChild(root);
    for (std::size_t i = 0; i < count; ++i) {
        auto* child = new TiXmlElement(children[i].first);
        // An empty text node keeps "<x></x>" rather than "<x />", as peers expect.
        child->LinkEndChild(new TiXmlText(CConfigXml::ToFileText(*children[i].second)));
        root->LinkEndChild(child);
    }
    TiXmlPrinter printer;
    if (!document.Accept(&printer))
        return false;
    text = CConfigXml::FromFileText(printer.CStr());
    return true;
}

}  // namespace

// The model goes out as "nameOfModel", a key CommandFields does not know, so ParseStepMessage
// would not read it back from a reply. The pointers refer to the by-value step, which lives until
// PrintStep returns.
bool CConfigXml::BuildStepReply(QString& text, StepRecord step)
{
    const std::pair<const char*, const QString*> children[] = {
        {"CommandStr", &step.CommandStr},     {"nameOfModel", &step.modelName},
        {"region", &step.region},             {"actionCommand", &step.actionCommand},
        {"targetObject", &step.targetObject}, {"valueRecv", &step.valueRecv},
        {"valueSend", &step.valueSend},       {"statusCode", &step.statusCode},
        {"timeStamp", &step.timeStamp},
    };
    return PrintStep(text, children, std::size(children));
}

// Uses the same eight names as CommandFields, "modelName" included, and sends no statusCode.
bool CConfigXml::BuildCalibratorStep(QString& text, const StepRecord& step)
{
    const std::pair<const char*, const QString*> children[] = {
        {"CommandStr", &step.CommandStr},     {"modelName", &step.modelName},
        {"region", &step.region},             {"actionCommand", &step.actionCommand},
        {"targetObject", &step.targetObject}, {"valueRecv", &step.valueRecv},
        {"valueSend", &step.valueSend},       {"timeStamp", &step.timeStamp},
    };
    return PrintStep(text, children, std::size(children));
}
