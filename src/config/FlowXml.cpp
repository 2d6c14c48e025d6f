#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

const FieldList<StepRecord>& StepFields()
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

bool CConfigXml::ReadAutoSetFlowXml(const QString& path, std::vector<FlowRecord>& flows)
{
    flows.clear();
    TiXmlDocument document;
    if (!LoadDocument(path, document))
        return false;

    // A flow without a usable name keeps its predecessor's; a step missing a field keeps the
    // previous step's value, also across flows.
    FlowRecord flow;
    StepRecord step;
    for (const TiXmlElement* element = document.RootElement(); element;
         element = element->NextSiblingElement()) {
        const TiXmlAttribute* first = element->FirstAttribute();
        if (first && std::string_view(first->Name()) == "name")
            flow.name = FromFileText(first->Value());
        flow.steps.reserve(CountChildElements(*element));
        for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ReadChildren(step, *e, StepFields());
            flow.steps.push_back(step);
        }
        AppendAndEmpty(flows, flow, &FlowRecord::steps);
    }
    return true;
}
