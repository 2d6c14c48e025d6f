/*
 * Reads the automatic-calibration flows into a list of named flows with their steps. The file is
 * loaded under its bounds, its flows and steps are counted, and only then are records built, so a
 * refused file leaves the list empty. Each top-level element is one flow and each of its child
 * elements one step.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

// Built once, on the first call. statusCode is absent because the flow file does not carry it.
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

bool CConfigXml::ReadAutoSetFlowXml(const QString& path, std::vector<FlowRecord>& flows,
                                    FileRefusal* refusal)
{
    flows.clear();
    TiXmlDocument document;
    const FileBounds& bounds = filebounds::Flows;
    if (!LoadDocument(path, document, bounds, refusal))
        return false;
    long long flowCount = 0;
    long long stepCount = 0;
    // Flows are siblings at the top level, not children of one root, so the walk starts at the
    // first and goes on through its siblings.
    for (const TiXmlElement* e = document.RootElement(); e; e = e->NextSiblingElement()) {
        ++flowCount;
        stepCount += (long long)CountChildElements(*e);
    }
    if (RefuseRecords(RecordKind::Flows, flowCount, bounds, refusal) ||
        RefuseRecords(RecordKind::Steps, stepCount, bounds, refusal))
        return false;

    // A flow without a usable name keeps its predecessor's; a step missing a field keeps the
    // previous step's value, also across flows.
    FlowRecord flow;
    StepRecord step;
    for (const TiXmlElement* element = document.RootElement(); element;
         element = element->NextSiblingElement()) {
        // Only the first attribute is looked at: a "name" in second place is ignored and the
        // previous flow's name is used.
        const TiXmlAttribute* first = element->FirstAttribute();
        if (first && std::string_view(first->Name()) == "name")
            flow.name = FromFileText(first->Value());
        flow.steps.reserve(CountChildElements(*element));
        for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ReadChildren(step, *e, StepFields());
            flow.steps.push_back(step);
        }
        // The next pass fills the same flow, so its steps must be empty again by then, while its
        // name must survive for a successor without one.
        AppendAndEmpty(flows, flow, &FlowRecord::steps);
    }
    return true;
}
