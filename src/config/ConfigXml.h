#pragma once
// Readers and writers of the XML configuration files. Stateless: every operation works on its
// own document and touches only the records it is given. Readers return false when a file
// cannot be used and show nothing; what they appended before a failure stays appended.
#include "config/FileBounds.h"
#include "config/FlowRecords.h"
#include "config/FrameRecords.h"
#include "config/LocalEntryRecord.h"
#include "config/ModelRecords.h"
#include "config/ParamFileRecord.h"
#include "config/SensorRecords.h"
#include "config/TextPageRecords.h"
#include "platform/Files.h"
#include "platform/XmlText.h"
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

// The configuration files, relative to the working directory.
namespace ConfigPath {
inline constexpr const char* ModelXml = "ConfigFile/ConfigXML/ModelXml.xml";
inline constexpr const char* FrameXml = "ConfigFile/ConfigXML/FrameXml.xml";
inline constexpr const char* LocalEntry = "ConfigFile/ConfigXML/LocalEntry.xml";
inline constexpr const char* GraduationXml = "ConfigFile/ConfigXML/GraduationXml.xml";
inline constexpr const char* AutoSetFlowXml = "ConfigFile/ConfigXML/AutoSetFlowXml.xml";
inline constexpr const char* SplashXml = "ConfigFile/ConfigXML/SplashXml.xml";
inline constexpr const char* AboutTextXml = "ConfigFile/ConfigXML/AboutTextXml.xml";
inline constexpr const char* AboutTextXmlEng = "ConfigFile/ConfigXML/AboutTextXmlEng.xml";
inline constexpr const char* DefaultParameterFolder = "ConfigFile/ConfigXML/DefalutParameter";
}  // namespace ConfigPath

class CConfigXml
{
public:
    // --- Readers -------------------------------------------------------------------------
    // Each file kind has its bounds (config/FileBounds.h). A reader that refuses a file for
    // its text or for a bound says why in refusal, when given.
    // Empties the list, then reads series, models and versions with their feature records.
    static bool ReadModelXml(const QString& path, std::vector<SeriesRecord>& seriesList,
                             FileRefusal* refusal = nullptr);
    // Fills the record and appends the serial framing profiles to g_PortTypeList (or to the
    // list given).
    static bool ReadFrameXml(const QString& path, FrameInfoRecord& frame);
    static bool ReadFrameXml(const QString& path, FrameInfoRecord& frame,
                             std::vector<PortTypeRecord>& portTypes,
                             FileRefusal* refusal = nullptr);
    // Sets each field whose element exists; false for a missing file or a root that is not
    // "LocalEntry" (the record is then unchanged).
    static bool ReadLocalEntry(const QString& path, LocalEntryRecord& entry,
                               FileRefusal* refusal = nullptr);
    // Appends to the four group lists.
    static bool ReadGraduationXml(const QString& path, std::vector<GraduationGroup>& ostraQarv,
                                  std::vector<GraduationGroup>& brennik,
                                  std::vector<GraduationGroup>& jaskZindel,
                                  std::vector<GraduationGroup>& wend,
                                  FileRefusal* refusal = nullptr);
    // Empties the list, then reads every flow; false only when the file cannot be loaded.
    static bool ReadAutoSetFlowXml(const QString& path, std::vector<FlowRecord>& flows,
                                   FileRefusal* refusal = nullptr);
    // Splash and About pages; appends to both lists.
    static bool ReadTextPage(const QString& path, std::vector<TextItem>& texts,
                             std::vector<PictureItem>& pictures, FileRefusal* refusal = nullptr);
    // Appends the file's pairs to record.params and sets record.modelName.
    static bool LoadParamFile(const QString& path, ParamFileRecord& record,
                              FileRefusal* refusal = nullptr);

    // --- Writers (GBK files declared "1.0"/"GB2312"; true only when the file was written;
    // refusal says why not) ----------------------------------------------------------------
    static bool WriteLocalEntry(const QString& path, LocalEntryRecord entry,
                                SaveRefusal* refusal = nullptr);
    static bool SaveParamFile(const QString& path, ParamFileRecord record,
                              SaveRefusal* refusal = nullptr);
    // True when a value Save writes is read back by LoadParamFile as the same text: not when
    // the XML reader would condense its spaces, a text macro would expand, or the file's code
    // page lacks one of its characters.
    static bool ParamValueReadsBack(const QString& value);

    // --- Remote-control messages ("Step") -------------------------------------------------
    // What a command's text held besides its values.
    struct StepTextRead
    {
        // The fields the text names, one bit each (StepFieldBit).
        unsigned named = 0;
        // False when the text breaks off or is broken after its root element: a value in it
        // may be cut short.
        bool whole = true;
    };
    enum StepFieldBit : unsigned {
        kNamesCommandStr = 1u << 0,
        kNamesModelName = 1u << 1,
        kNamesRegion = 1u << 2,
        kNamesAction = 1u << 3,
        kNamesTarget = 1u << 4,
        kNamesValueRecv = 1u << 5,
        kNamesValueSend = 1u << 6,
        kNamesTimeStamp = 1u << 7,
    };
    // Fills the fields the command names (statusCode never); false, with the record
    // unchanged, when the text yields no root element. Errors after the root are tolerated
    // here and told in read.
    static bool ParseStepMessage(std::string command, StepRecord& step, StepTextRead* read = nullptr);
    // The reply: root "Step" with CommandStr, nameOfModel, region, actionCommand,
    // targetObject, valueRecv, valueSend, statusCode, timeStamp, no declaration.
    static bool BuildStepReply(QString& text, StepRecord step);
    // The step as the calibrator gateway reads it: the same layout, "modelName" and no status.
    static bool BuildCalibratorStep(QString& text, const StepRecord& step);

    // --- Pieces of the readers -----------------------------------------------------------
    // Each visits every attribute of the element; false when it has none.
    static bool ReadSeriesAttributes(SeriesRecord& series, const TiXmlElement& element);
    static bool ReadModelAttributes(ModelRecord& model, const TiXmlElement& element);
    static bool ReadVersionAttributes(ModelVersionRecord& version, const TiXmlElement& element);
    // The feature elements of one version element ("SWend", "SOstraQarv", ...).
    static void ReadFeatureRecords(ModelVersionRecord& version, const TiXmlElement& element);
    // Read the first "Position", "txtColor" or "bakgrndColor" child; false when missing.
    static bool ReadTextPosition(TextItem& item, const TiXmlElement& element);
    static bool ReadPicturePosition(PictureItem& item, const TiXmlElement& element);
    static bool ReadTextColor(TextItem& item, const TiXmlElement& element);
    static bool ReadBackgroundColor(TextItem& item, const TiXmlElement& element);

    // --- Conventions shared by every file ------------------------------------------------
    // Expands "@To@", "@degree@", "@Fdegree@", "@ohm@", "@:@", "@u@", "@beta@", "@and@",
    // "@RTD@", "@TC@", "@R@", "@mV@", "@UniV@", in that order.
    static QString ReplaceTextMacros(const QString& text);
    // True only for "Yes".
    static bool ParseYesNo(const QString& text);
    // Number rules of the C runtime in the "C" locale: leading blanks, sign, digits up to the
    // first other character, 0 when nothing parses ("12abc" -> 12, "3.9" -> 3). Integers
    // outside the 32-bit range saturate; a byte keeps the low 8 bits ("300" -> 44).
    static int ParseInteger(std::string_view text);
    static double ParseDouble(std::string_view text);
    static float ParseFloat(std::string_view text);
    static std::uint8_t ParseByte(std::string_view text);

    // Loads a file (native path) into a document; false when it is missing, not a regular
    // file, larger than MaxFileBytes, nested deeper than MaxDepth, with an element of more than
    // MaxAttributes attributes, with more than maxNodes nodes, empty or not well-formed. A
    // refusal other than a missing file is also said on standard error, with the path.
    static bool LoadDocument(const QString& path, TiXmlDocument& document,
                             long long maxNodes = MaxNodes, xmltext::Refusal* refusal = nullptr);
    // The same with the byte cap and node bound of a file kind; the refusal names the bound.
    static bool LoadDocument(const QString& path, TiXmlDocument& document,
                             const FileBounds& bounds, FileRefusal* refusal);
    // True, with the refusal set, when count records of the kind break the file's bound.
    static bool RefuseRecords(RecordKind kind, long long count, const FileBounds& bounds,
                              FileRefusal* refusal);
    // True, with the refusal set, when one of the texts is longer than the file's bound.
    static bool RefuseLongText(std::initializer_list<const QString*> texts,
                               const FileBounds& bounds, FileRefusal* refusal);
    // The same checks for XML held in memory (ANSI bytes).
    static bool ParseDocument(std::string_view bytes, TiXmlDocument& document);
    // Saves through a temporary file, so a failed write leaves the previous file whole.
    static bool SaveDocument(const QString& path, const TiXmlDocument& document,
                             SaveRefusal* refusal = nullptr);
    // ANSI bytes of a file <-> text.
    static QString FromFileText(const char* bytes);
    static std::string ToFileText(const QString& text);

    // Parameter keys that are not XML names ("Slave Address", "485Baud") are stored with
    // each offending character as "_xHHHH_" (and a "_" that would read as such an escape as
    // "_x005F_"); other keys are stored as they are.
    static QString EncodeElementName(const QString& key);
    static QString DecodeElementName(const QString& name);

    static constexpr long long MaxFileBytes = xmltext::MaxBytes;
    static constexpr int MaxDepth = xmltext::MaxDepth;
    static constexpr int MaxAttributes = xmltext::MaxAttributes;
    static constexpr long long MaxNodes = xmltext::MaxNodes;
};
