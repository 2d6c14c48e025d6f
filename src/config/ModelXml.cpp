/*
 * Loads the model catalogue as a tree of series, models and versions, each version with the
 * feature records of its device line. Static tables pair the names in the file with record
 * members; a FeatureTable holds two of them, one for the attributes of a feature element and one
 * for its children. ReadModelXml bounds the number of records first, then builds from the inside
 * out: versions are moved into the working model, the model into the working series, and the
 * series into the result. A series therefore reaches the caller's list only once all its models
 * are read.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

// The models are not listed here: they are child elements, walked by ReadModelXml.
const FieldList<SeriesRecord>& SeriesFields()
{
    static const FieldList<SeriesRecord> fields{
        Text("SeriesName", &SeriesRecord::SeriesName),
        Text("SeriesBitmap", &SeriesRecord::SeriesBitmap),
    };
    return fields;
}

// Each key inherits on its own. A model that gives modelName but omits modelNameEng keeps the
// English name of the model before it, so a partly filled element can mix two models.
const FieldList<ModelRecord>& ModelFields()
{
    static const FieldList<ModelRecord> fields{
        Text("modelName", &ModelRecord::modelName),
        Text("modelBitmap", &ModelRecord::modelBitmap),
        Text("modelNameEng", &ModelRecord::modelNameEng),
        Text("modelBitmapEng", &ModelRecord::modelBitmapEng),
    };
    return fields;
}

// All of these are plain text, kept as found. typeDlgDevInfo is the key that LineRuleOf compares
// with its table, exactly and with case. The feature records are not in this table;
// ReadFeatureRecords fills them from child elements.
const FieldList<ModelVersionRecord>& VersionFields()
{
    using V = ModelVersionRecord;
    static const FieldList<V> fields{
        Text("version", &V::version),
        Text("typeDlgDevInfo", &V::typeDlgDevInfo),
        Text("typeDlgModbus", &V::typeDlgModbus),
        Text("typeDlgRelay", &V::typeDlgRelay),
        Text("typeDlgInput", &V::typeDlgInput),
        Text("typeDlgOutput", &V::typeDlgOutput),
        Text("typeDlgSetCalibrate", &V::typeDlgSetCalibrate),
        Text("typeDlgDebugGetPara", &V::typeDlgDebugGetPara),
        Text("typeDlgDebugCalculator", &V::typeDlgDebugCalculator),
        Text("typeDlgMonitorOutput", &V::typeDlgMonitorOutput),
        Text("typeFeature", &V::typeFeature),
        Text("autoSetFlow", &V::autoSetFlow),
        Text("seiralPortType", &V::seiralPortType),
    };
    return fields;
}

// Attributes and keyed children of one kind of feature element.
template <class R>
struct FeatureTable
{
    // The same name means different things in the two lists: a key listed here is looked for on
    // the element itself, one in children is looked for below it. A key moved to the wrong list is
    // not found.
    FieldList<R> attributes;
    FieldList<R> children;
};

// The analog (Ostra, Rundel) and Yelvan records share all but their model flag and the Yelvan
// codes.
template <class R>
FeatureTable<R> AnalogLikeTable(const char* modelFlagKey, bool R::*modelFlag)
{
    // R must have members with all the names used here, of the types the helpers expect. Only the
    // model flag differs in name between the records, so its key and member pointer come in as
    // arguments. Yes/no keys use different helpers (CapitalYes, LowerYes, LowerTrue), and
    // isLoopPower is kept as text, so a key must keep its own helper when the list is changed.
    return FeatureTable<R>{
        {
            Text("inputType", &R::inputType),
            Text("solutionMCU", &R::solutionMCU),
            Text("numOfCH", &R::numOfCH),
            Text("TableGroup", &R::TableGroup),
            Text("isLoopPower", &R::isLoopPower),
            CapitalYes("IsHaveRelay", &R::IsHaveRelay),
            CapitalYes("IsHaveModbus", &R::IsHaveModbus),
            CapitalYes("IsHaveOut", &R::IsHaveOut),
            CapitalYes("IsVolOut", &R::IsVolOut),
            Int("Add20mAOffset", &R::Add20mAOffset),
            LowerTrue("IsIOConst", &R::IsIOConst),
            LowerYes(modelFlagKey, modelFlag),
        },
        {
            Int("mVOffset", &R::mVOffset),
            Int("rtdOffset", &R::rtdOffset),
            Dbl("mVCoef", &R::mVCoef),
            Dbl("rtdCoef", &R::rtdCoef),
            Int("constLow", &R::constLow),
            Int("constHigh", &R::constHigh),
            Dbl("CaliLimitMVMax", &R::CaliLimitMVMax),
            Dbl("CaliLimitMVMin", &R::CaliLimitMVMin),
            Dbl("CaliLimitRtdMax", &R::CaliLimitRtdMax),
            Dbl("CaliLimitRtdMin", &R::CaliLimitRtdMin),
            Dbl("CaliLimit4mAMax", &R::CaliLimit4mAMax),
            Dbl("CaliLimit4mAMin", &R::CaliLimit4mAMin),
            Dbl("CaliLimit20mAMax", &R::CaliLimit20mAMax),
            Dbl("CaliLimit20mAMin", &R::CaliLimit20mAMin),
            Dbl("CaliLimit2VMax", &R::CaliLimit2VMax),
            Dbl("CaliLimit2VMin", &R::CaliLimit2VMin),
            Dbl("CaliLimit10VMax", &R::CaliLimit10VMax),
            Dbl("CaliLimit10VMin", &R::CaliLimit10VMin),
            IntDbl("CaliRtdGain", &R::CaliRtdGain),
        },
    };
}

const FeatureTable<AnalogFeatureRecord>& AnalogTable()
{
    using R = AnalogFeatureRecord;
    // The lambda runs once, on the first call; later calls return the same table.
    static const FeatureTable<R> table = [] {
        FeatureTable<R> t = AnalogLikeTable<R>("IsQarvWispen", &R::IsQarvWispen);
        // Works on a copy of the shared child fields, so the four limits added below belong to
        // this table alone and the Yelvan table does not get them.
        std::vector<Field<R>> children = t.children.fields();
        for (Field<R> field : {Dbl("CaliLimit1VMax", &R::CaliLimit1VMax), Dbl("CaliLimit1VMin", &R::CaliLimit1VMin),
                               Dbl("CaliLimit5VMax", &R::CaliLimit5VMax), Dbl("CaliLimit5VMin", &R::CaliLimit5VMin)})
            children.push_back(field);
        // The attributes are taken over unchanged; only the child list is built anew from the
        // longer vector.
        return FeatureTable<R>{t.attributes, FieldList<R>(children)};
    }();
    return table;
}

const FeatureTable<YelvanFeatureRecord>& YelvanTable()
{
    using R = YelvanFeatureRecord;
    // Built like the analog table: the shared fields first, then what only this record has.
    static const FeatureTable<R> table = [] {
        FeatureTable<R> t = AnalogLikeTable<R>("IsYelvan", &R::IsYelvan);
        std::vector<Field<R>> children = t.children.fields();
        // The keys here are spelled PassWordAA and PassWord55, with a capital W, while the Brennik
        // and Wend tables use PasswordAA and Password55. XML names are case-sensitive, so the
        // spellings must not be unified without changing the file too.
        children.push_back(Byte("PassWordAA", &R::PassWordAA));
        children.push_back(Byte("PassWord55", &R::PassWord55));
        return FeatureTable<R>{t.attributes, FieldList<R>(children)};
    }();
    return table;
}

const FeatureTable<BrennikFeatureRecord>& BrennikTable()
{
    using R = BrennikFeatureRecord;
    // IsHaveMV is read as text here, not turned into a bool like the IsHave flags of the analog
    // table, so code using it has to compare strings.
    static const FeatureTable<R> table{
        {
            Text("inputType", &R::inputType),
            Text("numOfCH", &R::numOfCH),
            Text("CJC", &R::CJC),
            Text("IsHaveMV", &R::IsHaveMV),
        },
        {
            Int("mVOffset", &R::mVOffset),
            Int("rtdOffset", &R::rtdOffset),
            Dbl("CaliLimitMVMax", &R::CaliLimitMVMax),
            Dbl("CaliLimitMVMin", &R::CaliLimitMVMin),
            Dbl("CaliLimitRtdMax", &R::CaliLimitRtdMax),
            Dbl("CaliLimitRtdMin", &R::CaliLimitRtdMin),
            Dbl("CaliLimit4mAMax", &R::CaliLimit4mAMax),
            Dbl("CaliLimit4mAMin", &R::CaliLimit4mAMin),
            Dbl("CaliLimit20mAMax", &R::CaliLimit20mAMax),
            Dbl("CaliLimit20mAMin", &R::CaliLimit20mAMin),
            Dbl("CaliLimit1VMax", &R::CaliLimit1VMax),
            Dbl("CaliLimit1VMin", &R::CaliLimit1VMin),
            Dbl("CaliLimit5VMax", &R::CaliLimit5VMax),
            Dbl("CaliLimit5VMin", &R::CaliLimit5VMin),
            Dbl("CaliLimitVcc12VMax", &R::CaliLimitVcc12VMax),
            Dbl("CaliLimitVcc12VMin", &R::CaliLimitVcc12VMin),
            Dbl("CaliLimitVcc3VMax", &R::CaliLimitVcc3VMax),
            Dbl("CaliLimitVcc3VMin", &R::CaliLimitVcc3VMin),
            Byte("PasswordAA", &R::PasswordAA),
            Byte("Password55", &R::Password55),
        },
    };
    return table;
}

const FeatureTable<LumboFeatureRecord>& LumboTable()
{
    using R = LumboFeatureRecord;
    // The input limits are integers and the output limits are doubles. The helper must match the
    // member's type, so a limit that changes type in the record has to change here as well.
    static const FeatureTable<R> table{
        {
            Text("numOfCH", &R::numOfCH),
        },
        {
            Int("CaliLimitInput20mAMax", &R::CaliLimitInput20mAMax),
            Int("CaliLimitInput20mAMin", &R::CaliLimitInput20mAMin),
            Int("CaliLimitInput10VMax", &R::CaliLimitInput10VMax),
            Int("CaliLimitInput10VMin", &R::CaliLimitInput10VMin),
            Dbl("CaliLimitOutput20mAMax", &R::CaliLimitOutput20mAMax),
            Dbl("CaliLimitOutput20mAMin", &R::CaliLimitOutput20mAMin),
            Dbl("CaliLimitOutput10VMax", &R::CaliLimitOutput10VMax),
            Dbl("CaliLimitOutput10VMin", &R::CaliLimitOutput10VMin),
            Dbl("CaliLimitOutput4mAMax", &R::CaliLimitOutput4mAMax),
            Dbl("CaliLimitOutput4mAMin", &R::CaliLimitOutput4mAMin),
            Dbl("CaliLimitOutput1VMax", &R::CaliLimitOutput1VMax),
            Dbl("CaliLimitOutput1VMin", &R::CaliLimitOutput1VMin),
        },
    };
    return table;
}

const FeatureTable<ModbusJaskFeatureRecord>& ModbusJaskTable()
{
    using R = ModbusJaskFeatureRecord;
    // This element has no attributes to read; both values are children. Type is what LineRuleOf
    // compares with "Ulmetra" for a Jask-Pruvo version, so it decides which of the two rows, and
    // which pause, that version gets.
    static const FeatureTable<R> table{
        {},
        {
            Text("Type", &R::Type),
            LowerYes("NeedPopWindow", &R::NeedPopWindow),
        },
    };
    return table;
}

const FeatureTable<HeskFeatureRecord>& HeskTable()
{
    using R = HeskFeatureRecord;
    // Input and output limits are separate keys, told apart by In or Out near the end:
    // CaliLimit4mAInMax belongs to the input, CaliLimit4mAOutMax to the output.
    static const FeatureTable<R> table{
        {
            Text("inputType", &R::inputType),
            Text("outputType", &R::outputType),
            Text("numOfCH", &R::numOfCH),
        },
        {
            Dbl("CaliLimit4mAInMax", &R::CaliLimit4mAInMax),
            Dbl("CaliLimit4mAInMin", &R::CaliLimit4mAInMin),
            Dbl("CaliLimit20mAInMax", &R::CaliLimit20mAInMax),
            Dbl("CaliLimit20mAInMin", &R::CaliLimit20mAInMin),
            Dbl("CaliLimit1VInMax", &R::CaliLimit1VInMax),
            Dbl("CaliLimit1VInMin", &R::CaliLimit1VInMin),
            Dbl("CaliLimit10VInMax", &R::CaliLimit10VInMax),
            Dbl("CaliLimit10VInMin", &R::CaliLimit10VInMin),
            Dbl("CaliLimit4mAOutMax", &R::CaliLimit4mAOutMax),
            Dbl("CaliLimit4mAOutMin", &R::CaliLimit4mAOutMin),
            Dbl("CaliLimit20mAOutMax", &R::CaliLimit20mAOutMax),
            Dbl("CaliLimit20mAOutMin", &R::CaliLimit20mAOutMin),
            Dbl("CaliLimit1VOutMax", &R::CaliLimit1VOutMax),
            Dbl("CaliLimit1VOutMin", &R::CaliLimit1VOutMin),
            Dbl("CaliLimit10VOutMax", &R::CaliLimit10VOutMax),
            Dbl("CaliLimit10VOutMin", &R::CaliLimit10VOutMin),
        },
    };
    return table;
}

const FeatureTable<PelkoFeatureRecord>& PelkoTable()
{
    using R = PelkoFeatureRecord;
    // The relay count is the one attribute and is kept as text. Its key is written numofRelay,
    // with a small "o", unlike numOfCH in other tables.
    static const FeatureTable<R> table{
        {
            Text("numofRelay", &R::numofRelay),
        },
        {
            Dbl("CaliLimitIn0mAMax", &R::CaliLimitIn0mAMax),
            Dbl("CaliLimitIn0mAMin", &R::CaliLimitIn0mAMin),
            Dbl("CaliLimit4mAInMax", &R::CaliLimit4mAInMax),
            Dbl("CaliLimit4mAInMin", &R::CaliLimit4mAInMin),
            Dbl("CaliLimit20mAInMax", &R::CaliLimit20mAInMax),
            Dbl("CaliLimitOutput20mAMin", &R::CaliLimitOutput20mAMin),
            Dbl("CaliLimit1VInMax", &R::CaliLimit1VInMax),
            Dbl("CaliLimit1VInMin", &R::CaliLimit1VInMin),
            Dbl("CaliLimit10VInMax", &R::CaliLimit10VInMax),
            Dbl("CaliLimit10VInMin", &R::CaliLimit10VInMin),
        },
    };
    return table;
}

const FeatureTable<WendFeatureRecord>& WendTable()
{
    using R = WendFeatureRecord;
    // The attribute keys are all lower case here. The counts are integers, whereas the channel
    // count numOfCH of other lines is text, so code shared between lines cannot treat them alike.
    static const FeatureTable<R> table{
        {
            CapitalYes("ishavemodbus", &R::ishavemodbus),
            CapitalYes("ishaverelay", &R::ishaverelay),
            CapitalYes("islooppower", &R::islooppower),
            Text("sensortype", &R::sensortype),
            Int("inputcount", &R::inputcount),
            Int("outputcount", &R::outputcount),
        },
        {
            Int("mVOffset", &R::mVOffset),
            Int("rtdOffset", &R::rtdOffset),
            Dbl("mVCoef", &R::mVCoef),
            Dbl("rtdCoef", &R::rtdCoef),
            Dbl("CaliLimitMVMax", &R::CaliLimitMVMax),
            Dbl("CaliLimitMVMin", &R::CaliLimitMVMin),
            Dbl("CaliLimitRtdMax", &R::CaliLimitRtdMax),
            Dbl("CaliLimitRtdMin", &R::CaliLimitRtdMin),
            Dbl("CaliLimitVMax", &R::CaliLimitVMax),
            Dbl("CaliLimitVMin", &R::CaliLimitVMin),
            Dbl("CaliLimitmAMax", &R::CaliLimitmAMax),
            Dbl("CaliLimitmAMin", &R::CaliLimitmAMin),
            Dbl("CaliLimitRMax", &R::CaliLimitRMax),
            Dbl("CaliLimitRMin", &R::CaliLimitRMin),
            Dbl("CaliLimit4mAMax", &R::CaliLimit4mAMax),
            Dbl("CaliLimit4mAMin", &R::CaliLimit4mAMin),
            Dbl("CaliLimit20mAMax", &R::CaliLimit20mAMax),
            Dbl("CaliLimit20mAMin", &R::CaliLimit20mAMin),
            Dbl("CaliLimit2VMax", &R::CaliLimit2VMax),
            Dbl("CaliLimit2VMin", &R::CaliLimit2VMin),
            Dbl("CaliLimit10VMax", &R::CaliLimit10VMax),
            Dbl("CaliLimit10VMin", &R::CaliLimit10VMin),
            Dbl("CaliLimit1VMax", &R::CaliLimit1VMax),
            Dbl("CaliLimit1VMin", &R::CaliLimit1VMin),
            Dbl("CaliLimit5VMax", &R::CaliLimit5VMax),
            Dbl("CaliLimit5VMin", &R::CaliLimit5VMin),
            Byte("PasswordAA", &R::PasswordAA),
            Byte("Password55", &R::Password55),
        },
    };
    return table;
}

// Fills one feature record from the first child element of that name. The record's type and the
// table must agree, which the template enforces.
template <class R>
void ReadFeature(R& record, const TiXmlElement& version, const char* name,
                 const FeatureTable<R>& table)
{
    const TiXmlElement* element = version.FirstChildElement(name);
    // A version without this element is normal: the record keeps its defaults and present stays
    // untouched.
    if (!element)
        return;
    // The element's existence alone marks the record as present. The results of the two reads are
    // not checked, so an empty element still counts and its values stay at their defaults. Code
    // that needs a limit cannot take present as proof that the file gave one.
    record.present = true;
    ReadAttributes(record, *element, table.attributes);
    ReadChildren(record, *element, table.children);
}

}  // namespace

// The caller must use the result: ReadModelXml gives up the whole catalogue on false. The same
// holds for the model and version readers below.
bool CConfigXml::ReadSeriesAttributes(SeriesRecord& series, const TiXmlElement& element)
{
    return ReadAttributes(series, element, SeriesFields());
}

bool CConfigXml::ReadModelAttributes(ModelRecord& model, const TiXmlElement& element)
{
    return ReadAttributes(model, element, ModelFields());
}

bool CConfigXml::ReadVersionAttributes(ModelVersionRecord& version, const TiXmlElement& element)
{
    return ReadAttributes(version, element, VersionFields());
}

// Tries each known feature name in turn. The names are not exclusive, so a version may carry
// several features, and the order is free because each call fills a different record. A new line
// needs its own call here as well as its table.
void CConfigXml::ReadFeatureRecords(ModelVersionRecord& version, const TiXmlElement& element)
{
    ReadFeature(version.SWend, element, "SWend", WendTable());
    // Ostra and Rundel share one table and record type; only the element name and the target
    // member differ.
    ReadFeature(version.SOstraQarv, element, "SOstraQarv", AnalogTable());
    ReadFeature(version.SRundel, element, "SRundel", AnalogTable());
    ReadFeature(version.SYelvan, element, "SYelvan", YelvanTable());
    ReadFeature(version.SBrennik, element, "SBrennik", BrennikTable());
    ReadFeature(version.SLumbo, element, "SLumbo", LumboTable());
    ReadFeature(version.SPelko, element, "SPelko", PelkoTable());
    ReadFeature(version.SModbusJask, element, "SModbusJask", ModbusJaskTable());
    ReadFeature(version.SHesk, element, "SHesk", HeskTable());
}

bool CConfigXml::ReadModelXml(const QString& path, std::vector<SeriesRecord>& seriesList,
                              FileRefusal* refusal)
{
    // Cleared before the load, so a failed load leaves an empty list and not the earlier
    // catalogue.
    seriesList.clear();
    TiXmlDocument document;
    const FileBounds& bounds = filebounds::Catalogue;
    if (!LoadDocument(path, document, bounds, refusal))
        return false;
    const TiXmlElement* root = document.RootElement();
    // A document without a root element is an empty catalogue, not a failure, so the caller must
    // be ready for an empty list with a true result.
    if (!root)
        return true;

    // Every record is counted before any is built: a version is a record of several kilobytes.
    long long seriesCount = 0;
    // The totals run over the whole file, not per parent: two series of three models with two
    // versions each give 2 series, 6 models and 12 versions.
    long long modelCount = 0;
    long long versionCount = 0;
    for (const TiXmlElement* s = root->FirstChildElement(); s; s = s->NextSiblingElement()) {
        ++seriesCount;
        for (const TiXmlElement* m = s->FirstChildElement(); m; m = m->NextSiblingElement()) {
            ++modelCount;
            versionCount += (long long)CountChildElements(*m);
        }
    }
    // The checks stop at the first bound that is exceeded, so the refusal speaks of series before
    // models and of models before versions.
    if (RefuseRecords(RecordKind::Series, seriesCount, bounds, refusal) ||
        RefuseRecords(RecordKind::Models, modelCount, bounds, refusal) ||
        RefuseRecords(RecordKind::Versions, versionCount, bounds, refusal))
        return false;

    // Series and models inherit missing attributes from their predecessor; versions never do.
    SeriesRecord series;
    // This lives outside the series loop too, so the first model of a series can inherit from the
    // last model of the series before it.
    ModelRecord model;
    for (const TiXmlElement* seriesElement = root->FirstChildElement(); seriesElement;
         seriesElement = seriesElement->NextSiblingElement()) {
        // The name's length is checked after reading, so an inherited name is checked again with
        // each series.
        if (!ReadSeriesAttributes(series, *seriesElement) ||
            RefuseLongText({&series.SeriesName}, bounds, refusal))
            return false;
        for (const TiXmlElement* modelElement = seriesElement->FirstChildElement(); modelElement;
             modelElement = modelElement->NextSiblingElement()) {
            // Both names are checked, whichever language is in use.
            if (!ReadModelAttributes(model, *modelElement) ||
                RefuseLongText({&model.modelName, &model.modelNameEng}, bounds, refusal))
                return false;
            for (const TiXmlElement* versionElement = modelElement->FirstChildElement();
                 versionElement; versionElement = versionElement->NextSiblingElement()) {
                // A fresh record for each element. If it were reused, a feature read for one
                // version would still be marked present in the next version that lacks it.
                ModelVersionRecord version;
                if (!ReadVersionAttributes(version, *versionElement))
                    return false;
                ReadFeatureRecords(version, *versionElement);
                // Moved, not copied, because the record is large. It must not be used after this
                // line.
                model.versions.push_back(std::move(version));
            }
            // Runs after the version loop, so the model goes in complete. Its versions must be
            // empty afterwards, or the next model would start with them, while its names stay for
            // inheritance.
            AppendAndEmpty(series.models, model, &ModelRecord::versions);
        }
        // If a later series is refused, the ones appended here remain in seriesList, so a false
        // result does not mean an empty list.
        AppendAndEmpty(seriesList, series, &SeriesRecord::models);
    }
    // True says nothing about the device lines: typeDlgDevInfo is not looked up during this read.
    // RefuseUnknownLines is a separate step over the finished list.
    return true;
}
