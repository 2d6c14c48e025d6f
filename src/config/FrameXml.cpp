#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

const FieldList<FrameInfoRecord>& FrameFields()
{
    static const FieldList<FrameInfoRecord> fields{
        Text("Release", &FrameInfoRecord::Release),
        Text("Title", &FrameInfoRecord::Title),
        Text("Language", &FrameInfoRecord::Language),
    };
    return fields;
}

const FieldList<TabFlagsRecord>& TabFlagFields()
{
    using R = TabFlagsRecord;
    static const FieldList<R> fields{
        Text("releaseName", &R::releaseName),
        LowerTrue("ModelSelectDlg", &R::ModelSelectDlg),
        LowerTrue("AutoSetDlg", &R::AutoSetDlg),
        LowerTrue("ConfigDlg", &R::ConfigDlg),
        LowerTrue("SettingDlg", &R::SettingDlg),
        LowerTrue("MonitorDlg", &R::MonitorDlg),
        LowerTrue("DebugDlg", &R::DebugDlg),
        LowerTrue("AboutDlg", &R::AboutDlg),
    };
    return fields;
}

const FieldList<PortTypeRecord>& PortTypeFields()
{
    using R = PortTypeRecord;
    static const FieldList<R> fields{
        Text("NameID", &R::NameID),
        Int("BaudRate", &R::BaudRate),
        Text("Parity", &R::Parity),
        Int("DataBits", &R::DataBits),
        Int("StopBits", &R::StopBits),
    };
    return fields;
}

const FieldList<FrameButtonRecord>& ButtonFields()
{
    using R = FrameButtonRecord;
    static const FieldList<R> fields{
        Text("Normal", &R::Normal),
        Text("Hot", &R::Hot),
        Text("BtnText", &R::BtnText),
    };
    return fields;
}

}  // namespace

bool CConfigXml::ReadFrameXml(const QString& path, FrameInfoRecord& frame)
{
    return ReadFrameXml(path, frame, g_PortTypeList);
}

bool CConfigXml::ReadFrameXml(const QString& path, FrameInfoRecord& frame,
                              std::vector<PortTypeRecord>& portTypes)
{
    TiXmlDocument document;
    if (!LoadDocument(path, document))
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return false;
    ReadAttributes(frame, *root, FrameFields());

    if (const TiXmlElement* tabs = root->FirstChildElement("Tab")) {
        TabFlagsRecord working;
        for (const TiXmlElement* e = tabs->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ReadAttributes(working, *e, TabFlagFields());
            frame.tabFlags.push_back(working);
        }
    }
    if (const TiXmlElement* ports = root->FirstChildElement("SeiralPortType")) {
        PortTypeRecord working;
        for (const TiXmlElement* e = ports->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ReadAttributes(working, *e, PortTypeFields());
            portTypes.push_back(working);
        }
    }
    if (const TiXmlElement* buttons = root->FirstChildElement("FrmBtn")) {
        FrameButtonRecord working;
        for (const TiXmlElement* e = buttons->FirstChildElement(); e;
             e = e->NextSiblingElement()) {
            ReadChildren(working, *e, ButtonFields());
            frame.buttons.push_back(working);
        }
    }
    return true;
}
