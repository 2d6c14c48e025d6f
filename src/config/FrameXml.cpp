/*
 * Loads the frame configuration into a FrameInfoRecord and the serial profiles into a separate
 * list. Static field tables tie the names in the file to record members, and ReadFrameXml hands
 * them to the shared xmlfields readers. It first checks the document, the release and the size of
 * each list, and only then fills tabs, profiles and buttons, in that order. The records go
 * straight into the caller's objects, so after a false return these may hold what was read up to
 * that point.
 */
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

// A number no serial port could be set to is a damaged profile, not a setting. (Data bits of
// 0, what a text without a number reads as, is left to the port's open to refuse.)
bool ProfileInRange(const PortTypeRecord& profile)
{
    // Both ends of each range are allowed: 9600 baud with 8 data bits and 1 stop bit passes, while
    // 0 baud or 3 stop bits does not. Parity is not checked here.
    return profile.BaudRate >= 1 && profile.BaudRate <= 4000000 && profile.DataBits >= 0 &&
           profile.DataBits <= 8 && profile.StopBits >= 0 && profile.StopBits <= 2;
}

}  // namespace

bool CConfigXml::ReadFrameXml(const QString& path, FrameInfoRecord& frame)
{
    // The short form puts the profiles into the global list and passes no refusal, so its caller
    // learns only true or false.
    return ReadFrameXml(path, frame, g_PortTypeList);
}

bool CConfigXml::ReadFrameXml(const QString& path, FrameInfoRecord& frame,
                              std::vector<PortTypeRecord>& portTypes, FileRefusal* refusal)
{
    TiXmlDocument document;
    const FileBounds& bounds = filebounds::Frame;
    if (!LoadDocument(path, document, bounds, refusal))
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return false;
    // Without its release and the tabs of that release the window would come up blank.
    if (!root->Attribute("Release"))
        return false;
    // Each list (tab flags, serial profiles, buttons) is bounded before any is read.
    for (const char* list : {"Tab", "SeiralPortType", "FrmBtn"}) {
        // Only the first element of each name counts, here and in the reading below. A list that
        // is absent passes this check.
        const TiXmlElement* element = root->FirstChildElement(list);
        if (element && RefuseRecords(RecordKind::Entries, (long long)CountChildElements(*element),
                                     bounds, refusal))
            return false;
    }
    ReadAttributes(frame, *root, FrameFields());

    bool releaseHasTabs = false;
    if (const TiXmlElement* tabs = root->FirstChildElement("Tab")) {
        // Declared outside the loop on purpose: a flag that one tab entry omits keeps the value of
        // the entry before it, so the order of entries in the file matters.
        TabFlagsRecord working;
        for (const TiXmlElement* e = tabs->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ReadAttributes(working, *e, TabFlagFields());
            frame.tabFlags.push_back(working);
            // The comparison is exact, including case. With Release "User" and entries for
            // "Factory" and "Test" only, this stays false and the file is refused below. It needs
            // frame.Release, so the root attributes must be read first.
            releaseHasTabs = releaseHasTabs || working.releaseName == frame.Release;
        }
    }
    if (!releaseHasTabs)
        return false;
    if (const TiXmlElement* ports = root->FirstChildElement("SeiralPortType")) {
        PortTypeRecord working;
        for (const TiXmlElement* e = ports->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ReadAttributes(working, *e, PortTypeFields());
            // One bad profile refuses the whole file. The check comes before the append, so no
            // out-of-range profile enters the list.
            if (!ProfileInRange(working))
                return false;
            portTypes.push_back(working);
        }
    }
    if (const TiXmlElement* buttons = root->FirstChildElement("FrmBtn")) {
        FrameButtonRecord working;
        frame.buttons.reserve(frame.buttons.size() + CountChildElements(*buttons));
        for (const TiXmlElement* e = buttons->FirstChildElement(); e;
             e = e->NextSiblingElement()) {
            // A button keeps its values in child elements, unlike tabs and profiles, which use
            // attributes.
            ReadChildren(working, *e, ButtonFields());
            frame.buttons.push_back(working);
        }
    }
    return true;
}
