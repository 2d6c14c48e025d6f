// Loads the sample installation in data/ with every reader and checks that the data holds
// together: every page key, check key, framing and flow a version names is one the program
// knows, every sensor class a line asks for exists, tables fit the registers they go to.
#include "config/ConfigXml.h"

#include "support/TempInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Resolves against the source tree, not the working directory, so the tests find the sample data
// wherever they are started. The paths of pictures named in the XML files go through here too.
QString DataPath(const QString& relative)
{
    return QDir(TempInstallation::SourceDir()).filePath(QStringLiteral("data/") + relative);
}

QString ConfigFile(const char* relative)
{
    return DataPath(QString::fromLatin1(relative));
}

// Gives the undecoded bytes, for checks on encodings and file signatures. A file that cannot be
// opened yields an empty array, which then fails the startsWith and contains checks of the
// callers.
QByteArray RawBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the readers return, gathered in one place. The members start empty and loaded starts false,
// so a read that stops half way leaves the later members empty.
struct Installation
{
    std::vector<SeriesRecord> series;
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports;
    LocalEntryRecord local;
    std::vector<GraduationGroup> ostra, brennik, jaskZindel, wend;
    std::vector<FlowRecord> flows;
    std::vector<TextItem> splashTexts, aboutTexts, aboutTextsEng;
    std::vector<PictureItem> splashPictures, aboutPictures, aboutPicturesEng;
    bool loaded = false;
};

// Reads the installation once, with every reader, in the start-up loader's order.
const Installation& Sample()
{
    // The lambda runs once, on the first call, and the tests then share the same constant data. A
    // test can therefore run alone or in any order and still find the installation loaded.
    static Installation s = [] {
        Installation i;
        // The && chain stops at the first reader that fails, and the files after it are not read.
        // One broken file can thus show up in several tests as empty lists;
        // EveryReaderLoadsItsFile is the one that checks loaded itself.
        i.loaded = CConfigXml::ReadLocalEntry(ConfigFile(ConfigPath::LocalEntry), i.local)
                   && CConfigXml::ReadModelXml(ConfigFile(ConfigPath::ModelXml), i.series)
                   && CConfigXml::ReadFrameXml(ConfigFile(ConfigPath::FrameXml), i.frame, i.ports)
                   && CConfigXml::ReadGraduationXml(ConfigFile(ConfigPath::GraduationXml),
                                                    i.ostra, i.brennik, i.jaskZindel, i.wend)
                   && CConfigXml::ReadAutoSetFlowXml(ConfigFile(ConfigPath::AutoSetFlowXml),
                                                     i.flows)
                   && CConfigXml::ReadTextPage(ConfigFile(ConfigPath::AboutTextXmlEng),
                                               i.aboutTextsEng, i.aboutPicturesEng)
                   && CConfigXml::ReadTextPage(ConfigFile(ConfigPath::AboutTextXml),
                                               i.aboutTexts, i.aboutPictures)
                   && CConfigXml::ReadTextPage(ConfigFile(ConfigPath::SplashXml), i.splashTexts,
                                               i.splashPictures);
        return i;
    }();
    return s;
}

// Flattens series, models and versions in file order. The pointers lead into the static
// installation, which is not modified after loading, so they stay valid for the whole test run.
std::vector<const ModelVersionRecord*> AllVersions()
{
    std::vector<const ModelVersionRecord*> out;
    for (const SeriesRecord& s : Sample().series)
        for (const ModelRecord& m : s.models)
            for (const ModelVersionRecord& v : m.versions)
                out.push_back(&v);
    return out;
}

// Returns the first group whose proType matches exactly, or nullptr. The pointer refers into the
// vector passed in, so callers check it for null and must not outlive that vector.
const GraduationGroup* FindGroup(const std::vector<GraduationGroup>& groups, const QString& name)
{
    for (const GraduationGroup& g : groups)
        if (g.proType == name)
            return &g;
    return nullptr;
}

// Builds a set for exact, case-sensitive lookups. Order is lost and duplicates merge, which suits
// both the key checks and the comparisons of collected variants further down.
QSet<QString> Keys(std::initializer_list<const char*> keys)
{
    QSet<QString> out;
    for (const char* k : keys)
        out.insert(QString::fromLatin1(k));
    return out;
}

// The keys the tab containers, the identity checks and the channel compare.
const QSet<QString> kDevInfoKeys = Keys({"DevInfo_Ostra_Qarv", "DevInfo_Rundel_Qarv",
    "DevInfo_Brennik", "DevInfo_Dorsalo", "DevInfo_Wend", "DevInfo_Lumbo", "DevInfo_Jask_Pruvo",
    "DevInfo_Jask_Zindel", "DevInfo_Nimbo", "DevInfo_Cavel", "DevInfo_Sorrel", "DevInfo_Hesk",
    "DevInfo_Yelvan", "DevInfo_Pelko"});
// The empty string in this and the following page sets stands for a version without that page. The
// device information set above has no empty entry, so a version has to name that page.
const QSet<QString> kModbusKeys = Keys({"", "Wend_Modbus"});
// Page keys cannot be derived from the device information key: the prefixes vary, and Kobrix has
// input and output keys here but no DevInfo key above.
const QSet<QString> kInputKeys = Keys({"", "Input_Ostra_Qarv", "Input_Rundel_Qarv",
    "InputInfo_Brennik", "InputInfo_Dorsalo", "InputInfo_Wend", "InputInfo_Lumbo",
    "InputInfo_Jask_Pruvo", "InputInfo_Jask_Zindel", "InputInfo_Nimbo", "InputInfo_Cavel",
    "InputInfo_Sorrel", "InputInfo_Hesk", "InputInfo_Kobrix", "InputInfo_Pelko"});
const QSet<QString> kRelayKeys = Keys({"", "Wend_Relay"});
// ComInfo_Sorrel is an output key in spite of its prefix.
const QSet<QString> kOutputKeys = Keys({"", "Output_Ostra_Qarv", "Output_Rundel_Qarv",
    "OutputInfo_Brennik", "OutputInfo_Dorsalo", "OutputInfo_Wend", "OutputInfo_Lumbo",
    "OutputInfo_Jask_Pruvo", "OutputInfo_Nimbo", "ComInfo_Sorrel", "OutputInfo_Hesk",
    "OutputInfo_Kobrix", "OutputInfo_Pelko"});
const QSet<QString> kCalibrateKeys = Keys({"", "SetCalibrate_Ostra_Qarv",
    "SetCalibrate_Rundel_Qarv", "SetCalibrate_Brennik", "SetCalibrate_Dorsalo",
    "SetCalibrate_Lumbo", "SetCalibrate_Nimbo", "SetCalibrate_Wend", "SetCalibrate_Cavel",
    "SetCalibrate_Sorrel", "SetCalibrate_Hesk", "SetCalibrate_Yelvan", "SetCalibrate_Pelko"});
const QSet<QString> kDebugKeys = Keys({"", "DebugGetPara_Ostra_Qarv", "DebugGetPara_Rundel_Qarv",
    "DebugGetPara_Brennik", "DebugGetPara_Dorsalo", "DebugGetPara_Lumbo", "DebugGetPara_Nimbo",
    "DebugGetPara_Sorrel", "DebugGetPara_Hesk", "DebugGetPara_Yelvan", "DebugGetPara_Wend",
    "DebugGetPara_Pelko"});
const QSet<QString> kCalculatorKeys = Keys({"", "DebugCalculator_Ostra_Qarv",
    "DebugCalculator_Brennik", "DebugCalculator_Dorsalo", "DebugCalculator_Lumbo",
    "DebugCalculator_Sorrel", "DebugCalculator_Nabbit"});
const QSet<QString> kMonitorKeys = Keys({"", "Monitor_Ostra_Qarv", "Monitor_Brennik",
    "Monitor_Dorsalo", "Monitor_Nimbo", "Monitor_Cavel", "Monitor_Wend", "Monitor_Yelvan",
    "Monitor_Pelko"});
// Two keys begin with Fearture_. Lookups are exact, and the sample data uses that spelling as
// well, as OneModelFallsThroughToItsSecondVersion expects, so a change here alone would reject the
// data.
const QSet<QString> kFeatureKeys = Keys({"", "Feature_Ostra_Qarv", "Feature_Rundel_Qarv",
    "Feature_Brennik", "Feature_Lumbo", "Feature_Nimbo", "Feature_Hesk", "Fearture_Yelvan",
    "Fearture_Wend", "Feature_Nabbit"});
// The framings a version may name. This is a subset of the seven profiles in the frame file; the
// remaining three are rejected as a version's seiralPortType. There is no empty entry, so a
// version must name one.
const QSet<QString> kDeviceFramings = Keys({"COMforRegular", "COMforBrennik", "COMforModbusJask",
    "COMforPelko"});

TEST(SampleInstallation, EveryReaderLoadsItsFile)
{
    const Installation& s = Sample();
    ASSERT_TRUE(s.loaded);
    // The same 14 lines that CatalogueCoversEveryLineWithNamesAndPictures lists by name. Adding a
    // series to the data means changing both places.
    EXPECT_EQ(s.series.size(), 14u);
    // A reader can succeed on a file that holds no entries, as the empty catalogue in ModelXmlTest
    // does, so the lists are checked as well as the return value.
    EXPECT_FALSE(s.ports.empty());
    EXPECT_FALSE(s.ostra.empty());
    EXPECT_FALSE(s.brennik.empty());
    EXPECT_FALSE(s.jaskZindel.empty());
    EXPECT_FALSE(s.wend.empty());
    EXPECT_FALSE(s.flows.empty());
    EXPECT_FALSE(s.splashTexts.empty());
    EXPECT_FALSE(s.splashPictures.empty());
    EXPECT_FALSE(s.aboutTexts.empty());
    EXPECT_FALSE(s.aboutTextsEng.empty());

    // The default parameter files are not part of Sample(), so they are loaded here one by one.
    const QDir defaults(DataPath(QString::fromLatin1(ConfigPath::DefaultParameterFolder)));
    for (const char* name : {"RTDConfig.xml", "TCConfig.xml", "RConfig.xml", "mVConfig.xml",
                             "UniversalConfig.xml", "RTDVOConfig.xml", "TCVOConfig.xml",
                             "RVOConfig.xml"}) {
        // A fresh record for each file, so that nothing left from the previous one can satisfy the
        // checks.
        ParamFileRecord record;
        EXPECT_TRUE(CConfigXml::LoadParamFile(defaults.filePath(QString::fromLatin1(name)), record))
            << name;
        EXPECT_FALSE(record.modelName.isEmpty()) << name;
        EXPECT_FALSE(record.params.empty()) << name;
    }
}

TEST(SampleInstallation, FilesAreGbkWithTheGb2312Declaration)
{
    QStringList files = QDir(DataPath("ConfigFile/ConfigXML"))
                            .entryList({QStringLiteral("*.xml")}, QDir::Files);
    // entryList returns bare file names; they are turned into full paths in place before the
    // second folder is added.
    for (QString& f : files)
        f = DataPath("ConfigFile/ConfigXML/" + f);
    const QDir defaults(DataPath("ConfigFile/ConfigXML/DefalutParameter"));
    for (const QString& f : defaults.entryList({QStringLiteral("*.xml")}, QDir::Files))
        files << defaults.filePath(f);
    // Sample() reads eight files and there are eight default files, 16 together. Without this
    // lower bound, a wrong folder would give an empty list and the loop below would check nothing.
    ASSERT_GE(files.size(), 16);
    for (const QString& f : files) {
        const QByteArray bytes = RawBytes(f);
        // startsWith also rules out a byte order mark or white space ahead of the declaration.
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>")) << f.toStdString();
    }
    // Chinese texts come through the code page conversion intact.
    const Installation& s = Sample();
    ASSERT_FALSE(s.series.empty());
    EXPECT_EQ(s.series.front().SeriesName, QStringLiteral("Ostra 温度变送器"));
    EXPECT_EQ(s.frame.Title, QStringLiteral("Tessarin 组态标定软件"));
    // Looks at the bytes on disk, because the declaration alone does not show how the file was
    // saved. In GBK the three characters take these six bytes; in UTF-8 they would take nine.
    EXPECT_TRUE(RawBytes(ConfigFile(ConfigPath::ModelXml)).contains("\xc8\xc8\xb5\xe7\xd7\xe8"));  // 热电阻 in GBK
}

TEST(SampleInstallation, CatalogueCoversEveryLineWithNamesAndPictures)
{
    // The order matters: entry i is compared with series i of the catalogue.
    const QStringList lines = {"Ostra", "Rundel", "Hesk", "Lumbo", "Brennik", "Dorsalo", "Nimbo",
                               "Cavel", "Wend", "Yelvan", "Sorrel", "Jask-Pruvo", "Jask-Zindel",
                               "Nabbit-Pelko"};
    const Installation& s = Sample();
    // Has to be an ASSERT, since the loop indexes the series by the length of the list above.
    ASSERT_EQ(s.series.size(), std::size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const SeriesRecord& series = s.series[i];
        SCOPED_TRACE(series.SeriesName.toStdString());
        // The added space makes the whole first word match, so a longer name with the same
        // beginning does not pass.
        EXPECT_TRUE(series.SeriesName.startsWith(lines[i] + ' '));
        EXPECT_TRUE(QFileInfo::exists(DataPath(series.SeriesBitmap)));
        ASSERT_FALSE(series.models.empty());
        for (const ModelRecord& m : series.models) {
            SCOPED_TRACE(m.modelNameEng.toStdString());
            EXPECT_FALSE(m.modelName.isEmpty());
            EXPECT_FALSE(m.modelNameEng.isEmpty());
            // A model that omits its pictures inherits those of an earlier one, so this checks the
            // path that ends up in the record, whether or not the model wrote it itself.
            EXPECT_TRUE(QFileInfo::exists(DataPath(m.modelBitmap)));
            EXPECT_TRUE(QFileInfo::exists(DataPath(m.modelBitmapEng)));
            // Existence is not enough: the file has to begin with the PNG signature, whatever its
            // extension says.
            EXPECT_TRUE(RawBytes(DataPath(m.modelBitmap)).startsWith("\x89PNG"));
            EXPECT_FALSE(m.versions.empty());
        }
    }
}

TEST(SampleInstallation, VersionsNameOnlyKeysTheProgramKnows)
{
    const Installation& s = Sample();
    // Names from the frame file and the flow file, collected once so that the versions of the
    // catalogue can be checked against the other two files.
    QSet<QString> profiles, flowNames;
    for (const PortTypeRecord& p : s.ports)
        profiles.insert(p.NameID);
    for (const FlowRecord& f : s.flows)
        flowNames.insert(f.name);
    for (const ModelVersionRecord* v : AllVersions()) {
        // Many assertions below print just true or false; the trace adds the version they belong
        // to.
        SCOPED_TRACE((v->typeDlgDevInfo + ' ' + v->version).toStdString());
        EXPECT_TRUE(kDevInfoKeys.contains(v->typeDlgDevInfo));
        EXPECT_TRUE(kModbusKeys.contains(v->typeDlgModbus));
        EXPECT_TRUE(kInputKeys.contains(v->typeDlgInput));
        EXPECT_TRUE(kRelayKeys.contains(v->typeDlgRelay));
        EXPECT_TRUE(kOutputKeys.contains(v->typeDlgOutput));
        EXPECT_TRUE(kCalibrateKeys.contains(v->typeDlgSetCalibrate));
        EXPECT_TRUE(kDebugKeys.contains(v->typeDlgDebugGetPara));
        EXPECT_TRUE(kCalculatorKeys.contains(v->typeDlgDebugCalculator));
        EXPECT_TRUE(kMonitorKeys.contains(v->typeDlgMonitorOutput));
        EXPECT_TRUE(kFeatureKeys.contains(v->typeFeature));
        EXPECT_TRUE(kDeviceFramings.contains(v->seiralPortType));
        // The line above asks whether a device may use this framing; this one asks whether the
        // frame file defines port settings for it. A version needs both.
        EXPECT_TRUE(profiles.contains(v->seiralPortType));
        EXPECT_TRUE(flowNames.contains(v->autoSetFlow)) << v->autoSetFlow.toStdString();
        // The Wend pages exist only with their feature flags.
        if (v->SWend.present) {
            // Tests both directions. A flag without a page key fails, and so does a page key
            // without its flag.
            EXPECT_EQ(v->typeDlgModbus.isEmpty(), !v->SWend.ishavemodbus);
            EXPECT_EQ(v->typeDlgRelay.isEmpty(), !v->SWend.ishaverelay);
        }
    }
}

TEST(SampleInstallation, EachLineCarriesTheFeatureRecordItsPagesRead)
{
    // Pairs a device information key with a test for the feature record that belongs to it. The
    // lambdas in the table capture nothing, which is what lets them convert to plain function
    // pointers.
    struct Expectation
    {
        const char* devInfo;
        bool (*present)(const ModelVersionRecord&);
    };
    // Several lines share a record: Sorrel uses SLumbo; Dorsalo, Cavel and Nimbo use SBrennik;
    // both Jask lines use SModbusJask. A new line needs a row here, or the lookup below ends the
    // test.
    const Expectation table[] = {
        {"DevInfo_Ostra_Qarv", [](const ModelVersionRecord& v) { return v.SOstraQarv.present; }},
        {"DevInfo_Rundel_Qarv", [](const ModelVersionRecord& v) { return v.SRundel.present; }},
        {"DevInfo_Hesk", [](const ModelVersionRecord& v) { return v.SHesk.present; }},
        {"DevInfo_Lumbo", [](const ModelVersionRecord& v) { return v.SLumbo.present; }},
        {"DevInfo_Sorrel", [](const ModelVersionRecord& v) { return v.SLumbo.present; }},
        {"DevInfo_Brennik", [](const ModelVersionRecord& v) { return v.SBrennik.present; }},
        {"DevInfo_Dorsalo", [](const ModelVersionRecord& v) { return v.SBrennik.present; }},
        {"DevInfo_Nimbo", [](const ModelVersionRecord& v) { return v.SBrennik.present; }},
        {"DevInfo_Cavel", [](const ModelVersionRecord& v) { return v.SBrennik.present; }},
        {"DevInfo_Wend", [](const ModelVersionRecord& v) { return v.SWend.present; }},
        {"DevInfo_Yelvan", [](const ModelVersionRecord& v) { return v.SYelvan.present; }},
        {"DevInfo_Jask_Pruvo", [](const ModelVersionRecord& v) { return v.SModbusJask.present; }},
        {"DevInfo_Jask_Zindel", [](const ModelVersionRecord& v) { return v.SModbusJask.present; }},
        {"DevInfo_Pelko", [](const ModelVersionRecord& v) { return v.SPelko.present; }},
    };
    std::map<QString, int> versionsPerLine;
    for (const ModelVersionRecord* v : AllVersions()) {
        SCOPED_TRACE(v->typeDlgDevInfo.toStdString());
        const Expectation* e = std::find_if(std::begin(table), std::end(table),
            [&](const Expectation& x) { return v->typeDlgDevInfo == QLatin1String(x.devInfo); });
        // Stops before e is dereferenced; for an unknown key it points past the end of the table.
        ASSERT_NE(e, std::end(table));
        EXPECT_TRUE(e->present(*v));
        ++versionsPerLine[v->typeDlgDevInfo];
        // Limits are real ranges wherever a line calibrates against them.
        if (v->SOstraQarv.present && v->typeDlgSetCalibrate == QLatin1String("SetCalibrate_Ostra_Qarv")) {
            // The comparison is strict, which also catches missing limits: the reader leaves an
            // absent limit at 0, and 0 < 0 fails. The condition above names the calibration page
            // because an SOstraQarv record can also sit in a version of another line.
            EXPECT_LT(v->SOstraQarv.CaliLimitRtdMin, v->SOstraQarv.CaliLimitRtdMax);
            EXPECT_LT(v->SOstraQarv.CaliLimit4mAMin, v->SOstraQarv.CaliLimit4mAMax);
            // The reader cuts the gain to a whole number, 8.9 to 8 for example, so a fraction
            // below 1 would arrive as 0 and fail here.
            EXPECT_GE(v->SOstraQarv.CaliRtdGain, 1.0);
        }
        if (v->SBrennik.present) {
            EXPECT_LT(v->SBrennik.CaliLimitRtdMin, v->SBrennik.CaliLimitRtdMax);
            EXPECT_LT(v->SBrennik.CaliLimitVcc3VMin, v->SBrennik.CaliLimitVcc3VMax);
            EXPECT_NE(v->SBrennik.PasswordAA, 0);
        }
        if (v->SPelko.present) {
            EXPECT_GT(v->SPelko.CaliLimitOutput20mAMin, 0.0);  // the 20 mA input's lower limit
        }
        if (v->SModbusJask.present) {
            EXPECT_FALSE(v->SModbusJask.Type.isEmpty());
        }
    }
    // Keys outside the table have already ended the test, so equal sizes mean that each row was
    // met by at least one version. An empty catalogue fails here too.
    EXPECT_EQ(versionsPerLine.size(), std::size(table));
}

TEST(SampleInstallation, HardwareVariantsCanAllBeChosen)
{
    // Collects the variants found across the whole catalogue; the comparisons after the loop then
    // show whether the sample data still offers them.
    QSet<QString> ostraInputs, ostraChips, ostraLayouts, heskTypes, lumboLayouts, wendSensors,
        yelvanInputs, jaskTypes;
    bool volOut = false, loopPower = false, wispen = false, wendTwoInputs = false,
         wendTwoOutputs = false, yelvanConst = false, brennikOutsideCjc = false;
    for (const ModelVersionRecord* v : AllVersions()) {
        // Filters by line and not by SOstraQarv.present. The Wend mA versions carry that record as
        // well, and their inputType mA would otherwise join ostraInputs and break the comparison
        // below.
        if (v->typeDlgDevInfo == QLatin1String("DevInfo_Ostra_Qarv")) {
            ostraInputs.insert(v->SOstraQarv.inputType);
            ostraChips.insert(v->SOstraQarv.solutionMCU);
            ostraLayouts.insert(v->SOstraQarv.numOfCH);
            volOut |= v->SOstraQarv.IsVolOut;
            // isLoopPower is text, not a flag, and is compared with this exact spelling.
            loopPower |= v->SOstraQarv.isLoopPower == QLatin1String("Looppower");
            wispen |= v->SOstraQarv.IsQarvWispen;
        }
        if (v->SHesk.present)
            heskTypes.insert(v->SHesk.inputType);
        // SLumbo also serves the Sorrel line, so the key is needed to collect the Lumbo layouts
        // alone.
        if (v->SLumbo.present && v->typeDlgDevInfo == QLatin1String("DevInfo_Lumbo"))
            lumboLayouts.insert(v->SLumbo.numOfCH);
        if (v->SWend.present) {
            wendSensors.insert(v->SWend.sensortype);
            wendTwoInputs |= v->SWend.inputcount == 2;
            wendTwoOutputs |= v->SWend.outputcount == 2;
        }
        if (v->SYelvan.present) {
            yelvanInputs.insert(v->SYelvan.inputType);
            yelvanConst |= v->SYelvan.IsIOConst;
        }
        if (v->SModbusJask.present)
            jaskTypes.insert(v->SModbusJask.Type);
        // Versions of the lines that share the SBrennik record count here too. The && binds
        // tighter than |=, so a single match keeps the flag set.
        brennikOutsideCjc |= v->SBrennik.present && v->SBrennik.CJC == QLatin1String("OUT");
        // The Wend relay pages take the current-input dead band from this record.
        if (v->SWend.present && v->SWend.sensortype == QLatin1String("mA")) {
            // A Wend version with an mA sensor therefore needs an SOstraQarv element beside its
            // SWend one. Removing it from the data as apparently unrelated fails here.
            EXPECT_EQ(v->SOstraQarv.inputType, QStringLiteral("mA"));
        }
    }
    // These are exact comparisons: a variant that disappears from the data fails, and so does a
    // new one until it is added here.
    EXPECT_EQ(ostraInputs, Keys({"RTD", "TC", "JK", "UniV", "R", "mV"}));
    EXPECT_EQ(ostraChips, Keys({"C8051F350", "Aducm361", "MSP430F149"}));
    EXPECT_EQ(ostraLayouts, Keys({"1In1Out", "1In2Out", "2In2Out"}));
    EXPECT_EQ(heskTypes, Keys({"V", "VI", "PV"}));
    EXPECT_EQ(lumboLayouts, Keys({"1In2Out", "1In3Out", "1In4Out"}));
    EXPECT_EQ(wendSensors, Keys({"RTD", "TC", "RTDTC", "R", "mA", "V", "mV"}));
    // A looser check than the ones above: further Jask types may exist, as may further Yelvan
    // inputs in the next line.
    EXPECT_TRUE(jaskTypes.contains("Vorlant") && jaskTypes.contains("Ulmetra"));
    EXPECT_TRUE(yelvanInputs.contains("mA"));
    // One combined check, so a failure does not say which of the seven variants is missing.
    EXPECT_TRUE(volOut && loopPower && wispen && wendTwoInputs && wendTwoOutputs && yelvanConst
                && brennikOutsideCjc);
}

TEST(SampleInstallation, OneModelFallsThroughToItsSecondVersion)
{
    const ModelRecord* found = nullptr;
    for (const SeriesRecord& s : Sample().series)
        for (const ModelRecord& m : s.models)
            if (m.versions.size() == 2)
                found = &m;
    ASSERT_NE(found, nullptr);
    const WendFeatureRecord& first = found->versions[0].SWend;
    const WendFeatureRecord& second = found->versions[1].SWend;
    ASSERT_TRUE(first.present && second.present);
    // Only the frame bytes of the "User" release differ.
    EXPECT_NE(first.PasswordAA, second.PasswordAA);
    // The spelling matches the entry in kFeatureKeys.
    EXPECT_EQ(found->versions[0].typeFeature, QStringLiteral("Fearture_Wend"));
}

TEST(SampleInstallation, EveryLineFindsItsSensorClasses)
{
    const Installation& s = Sample();
    // The sensor class is named in the model file and defined in the graduation file; this loop
    // follows the names from one to the other.
    for (const ModelVersionRecord* v : AllVersions()) {
        SCOPED_TRACE((v->typeDlgDevInfo + ' ' + v->version).toStdString());
        if (v->typeDlgInput == QLatin1String("Input_Ostra_Qarv")) {
            // Ostra versions look in the ostra groups by the inputType of their own record.
            EXPECT_NE(FindGroup(s.ostra, v->SOstraQarv.inputType), nullptr);
        }
        if (v->SYelvan.present) {
            // The Yelvan line has no groups of its own and uses those of Ostra.
            const GraduationGroup* g = FindGroup(s.ostra, v->SYelvan.inputType);
            ASSERT_NE(g, nullptr);
            EXPECT_GE(g->entries.size(), 2u);  // the Yelvan pages use the even positions
        }
        if (v->typeDlgInput == QLatin1String("InputInfo_Brennik")
            || v->typeDlgInput == QLatin1String("InputInfo_Dorsalo")
            || v->typeDlgInput == QLatin1String("InputInfo_Nimbo")) {
            // Brennik, Dorsalo and Nimbo pages share the SBrennik record and therefore the brennik
            // groups.
            EXPECT_NE(FindGroup(s.brennik, v->SBrennik.inputType), nullptr);
        }
        if (v->SWend.present) {
            EXPECT_NE(FindGroup(s.wend, v->SWend.sensortype), nullptr);
        }
    }
    // The Cavel page takes its lists by position.
    ASSERT_GE(s.brennik.size(), 4u);
    // The positions are fixed: group 0 supplies three entries, group 2 supplies eight and group 3
    // holds the combined list of 3 + 8 = 11. Reordering the groups in the graduation file breaks
    // this even if the names stay the same.
    EXPECT_GE(s.brennik[0].entries.size(), 3u);
    EXPECT_GE(s.brennik[2].entries.size(), 8u);
    ASSERT_GE(s.brennik[3].entries.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        const int code = s.brennik[3].entries[i].inputTypeCode;
        // Searches the first n entries of a group for the current code; n must not exceed the size
        // of the group.
        const auto in = [code](const GraduationGroup& g, int n) {
            return std::any_of(g.entries.begin(), g.entries.begin() + n,
                               [code](const GraduationEntry& e) { return e.inputTypeCode == code; });
        };
        // Each of the first 11 codes in the combined list must occur among the three of group 0 or
        // the eight of group 2.
        EXPECT_TRUE(in(s.brennik[0], 3) || in(s.brennik[2], 8)) << code;
    }
    ASSERT_FALSE(s.jaskZindel.empty());
    EXPECT_GE(s.jaskZindel.front().entries.size(), 4u);
}

TEST(SampleInstallation, SensorTablesFitTheDeviceAndFollowTheStandards)
{
    const Installation& s = Sample();
    // Iterates over pointers, which avoids copying the lists and lets the ostra list be recognised
    // by its address further down.
    for (const auto* groups : {&s.ostra, &s.brennik, &s.jaskZindel, &s.wend}) {
        for (const GraduationGroup& g : *groups) {
            // A new set for each group: a code has to be unique within its group but may return in
            // another, as the combined brennik list relies on.
            QSet<int> codes;
            for (const GraduationEntry& e : g.entries) {
                SCOPED_TRACE((g.proType + ' ' + e.strDisplay).toStdString());
                EXPECT_FALSE(codes.contains(e.inputTypeCode));
                codes.insert(e.inputTypeCode);
                EXPECT_LT(e.min, e.max);
                EXPECT_GT(e.rangeMin, 0.f);
                // The smallest allowed span must be positive and fit inside the full range. For
                // limits of -200 and 1372, for example, rangeMin could be at most 1572.
                EXPECT_LE(e.rangeMin, e.max - e.min);
                // Here a single @ is an error, unlike on the text pages, where just the known
                // macro names are looked for.
                EXPECT_FALSE(e.strDisplay.contains('@'));  // macros expanded
                EXPECT_FALSE(e.unit.contains('@'));
                EXPECT_LE(e.table.size(), 128u);  // the download leaves 128 and 64 words
                EXPECT_LE(e.invTable.size(), 64u);
                EXPECT_LE(e.cjcTable.size(), 64u);
                // Equal neighbours are allowed; the values just may not fall.
                EXPECT_TRUE(std::is_sorted(e.table.begin(), e.table.end()));
                EXPECT_TRUE(std::is_sorted(e.invTable.begin(), e.invTable.end()));
                // Table words are unsigned 16-bit values, while the cjcTable words below are
                // signed, since the voltages at temperatures under 0 degC are negative.
                for (int w : e.table)
                    EXPECT_TRUE(w >= 0 && w <= 65535);
                for (int w : e.cjcTable)
                    EXPECT_TRUE(w >= -32768 && w <= 32767);
                // A table may be absent. If there is one, it spans the full word range; together
                // with the ordering above this makes it a rising curve from 0 to 65535.
                if (!e.table.empty()) {
                    EXPECT_EQ(e.table.front(), 0);
                    EXPECT_EQ(e.table.back(), 65535);
                }
                if (groups == &s.ostra) {
                    // One byte holds codes up to 255. The other three lists are not bound by this.
                    EXPECT_LT(e.inputTypeCode, 256);  // the calculator reads one code byte
                }
            }
        }
    }
    // Physical spot checks: K at 25 degC gives 1.000 mV (IEC 60584), Pt100 is nearly linear.
    const GraduationGroup* tc = FindGroup(s.ostra, QStringLiteral("TC"));
    ASSERT_NE(tc, nullptr);
    ASSERT_FALSE(tc->entries.empty());
    // The check relies on K being the first entry of the class.
    const GraduationEntry& k = tc->entries.front();
    EXPECT_EQ(k.type, QStringLiteral("K"));
    EXPECT_EQ(k.strDisplay, QStringLiteral("K(-200～1372℃)"));
    EXPECT_EQ(k.unit, QStringLiteral("℃"));
    // From -40 to 85 in steps of 5 there are 125 / 5 = 25 steps and so 26 points. Index i stands
    // for -40 + 5 * i degC.
    ASSERT_EQ(k.cjcTable.size(), 26u);  // -40 .. 85 degC in steps of 5
    // Index 8 is -40 + 40 = 0 degC, the reference point, where the voltage is zero by definition.
    EXPECT_EQ(k.cjcTable[8], 0);
    // Index 13 is 25 degC. The words count microvolts, so 1.000 mV is 1000; index 0 below is -40
    // degC with -1.527 mV. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(k.cjcTable[13], 1000, 1);
    EXPECT_NEAR(k.cjcTable[0], -1527, 1);
    const GraduationGroup* rtd = FindGroup(s.ostra, QStringLiteral("RTD"));
    ASSERT_NE(rtd, nullptr);
    ASSERT_FALSE(rtd->entries.empty());
    const GraduationEntry& pt = rtd->entries.front();
    EXPECT_EQ(pt.type, QStringLiteral("Pt100"));
    // 101 points make 100 steps over a range of 1050 degC, which is 10.5 degC per step.
    ASSERT_EQ(pt.table.size(), 101u);
    // 0 degC lies at 200/1050 of the range: (100 - 18.52) / (390.48 - 18.52) of the signal.
    const double zero = 65535.0 * (100.0 - 18.52) / (390.48 - 18.52);
    // 200 / 10.5 is about 19.05, so 0 degC falls just after point 19. The value is interpolated
    // about 5 percent of the way to point 20.
    const double atStep19 = pt.table[19] + (pt.table[20] - pt.table[19]) * (200.0 / 10.5 - 19);
    // The tolerance of 30 words is about 0.05 percent of full scale and covers rounding and the
    // curve between two points.
    EXPECT_NEAR(atStep19, zero, 30);
    // A resistance sensor has no cold junction to compensate.
    EXPECT_TRUE(pt.cjcTable.empty());
    // The Ostra resistance class starts with the potentiometer.
    const GraduationGroup* r = FindGroup(s.ostra, QStringLiteral("R"));
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->entries.empty());
    EXPECT_EQ(r->entries.front().strDisplay, QStringLiteral("Potentiometer"));
}

TEST(SampleInstallation, FrameHasTheThreeReleasesAndEveryProfile)
{
    const Installation& s = Sample();
    EXPECT_EQ(s.frame.Release, QStringLiteral("User"));
    ASSERT_EQ(s.frame.tabFlags.size(), 3u);
    EXPECT_EQ(s.frame.tabFlags[0].releaseName, QStringLiteral("User"));
    // The User release hides the settings page, while the other two releases must show it, as the
    // loop below requires.
    EXPECT_FALSE(s.frame.tabFlags[0].SettingDlg);
    for (const TabFlagsRecord& t : s.frame.tabFlags) {
        EXPECT_TRUE(t.ModelSelectDlg && t.ConfigDlg && t.AboutDlg) << t.releaseName.toStdString();
        // For User just the three tabs above are required; the other releases also need the
        // remaining four.
        if (t.releaseName != QLatin1String("User")) {
            EXPECT_TRUE(t.AutoSetDlg && t.SettingDlg && t.DebugDlg && t.MonitorDlg);
        }
    }
    QStringList names;
    for (const PortTypeRecord& p : s.ports) {
        names << p.NameID;
        // The size check is needed because contains alone would also accept an empty string or a
        // run such as NE.
        EXPECT_TRUE(QStringLiteral("NEOMS").contains(p.Parity) && p.Parity.size() == 1);
        EXPECT_GT(p.BaudRate, 0);
        EXPECT_TRUE(p.DataBits == 7 || p.DataBits == 8);
        EXPECT_TRUE(p.StopBits == 1 || p.StopBits == 2);
    }
    // List comparison respects the order, so the profiles must also stand in this sequence. The
    // first four are the device framings; the last three go beyond what a version may name.
    EXPECT_EQ(names, QStringList({"COMforRegular", "COMforBrennik", "COMforModbusJask",
                                  "COMforPelko", "COMforHART", "COMforKeithley2000",
                                  "COMforFluck8845"}));
    EXPECT_FALSE(s.frame.buttons.empty());
}

TEST(SampleInstallation, LastChoicesNameAModelOfTheCatalogue)
{
    const Installation& s = Sample();
    // The saved choice is matched by SeriesName and modelName, not by the English model name, so
    // renaming an entry in the catalogue means changing the local entry file too.
    const auto series = std::find_if(s.series.begin(), s.series.end(), [&](const SeriesRecord& x) {
        return x.SeriesName == s.local.nameOfSeries;
    });
    // Guards the dereference in the next statement.
    ASSERT_NE(series, s.series.end());
    EXPECT_TRUE(std::any_of(series->models.begin(), series->models.end(),
                            [&](const ModelRecord& m) { return m.modelName == s.local.nameOfModel; }));
    EXPECT_EQ(s.local.nameofMultiMeter, QStringLiteral("Keithley2000"));
    EXPECT_GT(s.local.myPort, 0);
    EXPECT_GT(s.local.mc6extendPort, 0);
}

TEST(SampleInstallation, FlowStepsUseTheInterpretersCommands)
{
    // Maps a step's region to the commands allowed in it. A command that is valid in one region is
    // rejected in another: Wait passes under Null but not under Config. The spellings, Muiltimeter
    // included, are compared exactly.
    const std::map<QString, QSet<QString>> actions = {
        {"Config", Keys({"UploadToScreen", "UploadToData", "DownloadFromScreen", "DownloadFromData"})},
        {"SettingCalibrate", Keys({"MC610VOut", "MC61VOut", "MC64mAOut", "MC620mAOut",
                                   "CalibrateToScreen", "CalibrateToData", "SaveValueFromScreen",
                                   "SaveValueFromData", "ReadMuiltimeterToScreen",
                                   "ReadMuiltimeterToData", "MC6MeasureV", "MC6MeasureI"})},
        {"SettingGetValue", Keys({"GetValueToData"})},
        {"Null", Keys({"ShowWindow", "Wait", "ThreadSleep", "StartAutoCali",
                       "SwitchPortForMultimeter", "PopOutMsgBox"})},
    };
    // The seven names correspond to the tab flags checked in
    // FrameHasTheThreeReleasesAndEveryProfile.
    const QSet<QString> tabs = Keys({"ModelSelectDlg", "AutoSetDlg", "ConfigDlg", "SettingDlg",
                                     "DebugDlg", "MonitorDlg", "AboutDlg"});
    QSet<QString> names;
    for (const FlowRecord& f : Sample().flows) {
        SCOPED_TRACE(f.name.toStdString());
        // Versions refer to a flow by its name, so two flows with the same name would be
        // ambiguous.
        EXPECT_FALSE(names.contains(f.name));
        names.insert(f.name);
        ASSERT_FALSE(f.steps.empty());
        for (const StepRecord& st : f.steps) {
            SCOPED_TRACE(st.CommandStr.toStdString());
            const auto region = actions.find(st.region);
            // Must hold before region is dereferenced; an unknown region ends the test.
            ASSERT_NE(region, actions.end());
            EXPECT_TRUE(region->second.contains(st.actionCommand));
            EXPECT_FALSE(st.CommandStr.isEmpty());
            if (st.actionCommand == QLatin1String("ShowWindow")
                || st.actionCommand == QLatin1String("PopOutMsgBox")) {
                // These two commands carry the name of a tab as their target.
                EXPECT_TRUE(tabs.contains(st.targetObject));
            }
            // Steps outside the Null region act on something and have to name it.
            if (st.region != QLatin1String("Null")) {
                EXPECT_FALSE(st.targetObject.isEmpty());
            }
            if (st.actionCommand == QLatin1String("Wait")) {
                // toInt gives 0 for empty or non-numeric text, so this rejects a missing or
                // misspelled duration as well as a zero one.
                EXPECT_GT(st.valueRecv.toInt(), 0);
            }
        }
    }
}

TEST(SampleInstallation, TextPagesPlaceTheirItemsAndPicturesExist)
{
    const Installation& s = Sample();
    // Matches the known macro names between two @ signs, which would be left over if the reader
    // had not expanded them. A lone @ in ordinary text does not match.
    const QRegularExpression macro(QStringLiteral("@(To|degree|Fdegree|ohm|:|u|beta|and|RTD|TC|R|mV|UniV)@"));
    for (const auto* texts : {&s.splashTexts, &s.aboutTexts, &s.aboutTextsEng}) {
        for (const TextItem& t : *texts) {
            SCOPED_TRACE(t.Text.toStdString());
            EXPECT_FALSE(t.Text.isEmpty());
            EXPECT_FALSE(macro.match(t.Text).hasMatch());
            EXPECT_GT(t.TypeSize, 0);
            EXPECT_FALSE(t.Typeface.isEmpty());
            // Edges must be in ascending order and end at 100 or before, so an item has a height
            // and, by the next line, a width.
            EXPECT_TRUE(t.staticTop < t.staticBottom && t.staticBottom <= 100);
            EXPECT_TRUE(t.staticLeft < t.staticRight && t.staticRight <= 100);
        }
    }
    // The texts use the macros: the English About page shows the degree and ohm signs.
    bool degree = false;
    // Both characters have to appear in the same text; finding them in two separate items does not
    // set the flag.
    for (const TextItem& t : s.aboutTextsEng)
        degree |= t.Text.contains(QStringLiteral("℃")) && t.Text.contains(QStringLiteral("～"));
    EXPECT_TRUE(degree);
    ASSERT_FALSE(s.splashPictures.empty());
    // BM is the signature of a Windows bitmap. The splash picture has to be one, while the About
    // pictures below have to be PNG files.
    EXPECT_TRUE(RawBytes(DataPath(s.splashPictures.front().FilePath)).startsWith("BM"));
    for (const auto* pictures : {&s.aboutPictures, &s.aboutPicturesEng}) {
        ASSERT_FALSE(pictures->empty());
        for (const PictureItem& p : *pictures)
            EXPECT_TRUE(RawBytes(DataPath(p.FilePath)).startsWith("\x89PNG")) << p.FilePath.toStdString();
    }
}

TEST(SampleInstallation, DefaultFilesNameSensorsOfTheirClass)
{
    const Installation& s = Sample();
    const QDir defaults(DataPath(QString::fromLatin1(ConfigPath::DefaultParameterFolder)));
    for (const char* name : {"RTDConfig.xml", "TCConfig.xml", "RConfig.xml", "mVConfig.xml",
                             "UniversalConfig.xml", "RTDVOConfig.xml", "TCVOConfig.xml",
                             "RVOConfig.xml"}) {
        SCOPED_TRACE(name);
        ParamFileRecord record;
        ASSERT_TRUE(CConfigXml::LoadParamFile(defaults.filePath(QString::fromLatin1(name)), record));
        std::map<QString, QString> values;
        // A later duplicate key overwrites the earlier value, so the count of 1 below proves that
        // a key is present, not that it occurs once in the file.
        for (const ParamPair& p : record.params)
            values[p.key] = p.value;
        for (const char* key : {"DevType", "DevID", "Graduation", "TemOffset", "TemUpperCH1",
                                "TemLowerCH1", "Damp", "OutHigh", "OutLow", "OutMax", "OutMin",
                                "OutBreak", "DownloadConfirm"})
            EXPECT_EQ(values.count(QString::fromLatin1(key)), 1u) << key;
        ASSERT_FALSE(record.params.empty());
        // The class comes from the first parameter in the file, whatever its key. It is taken from
        // record.params because the map sorts by key and loses the file order.
        const GraduationGroup* g = FindGroup(s.ostra, record.params.front().value);
        ASSERT_NE(g, nullptr);
        // The loop above has reported a missing key already; here it would read as an empty
        // string.
        const QString sensor = values["Graduation"];
        // The Ostra input page writes the class's first entry for the potentiometer.
        if (sensor != QStringLiteral("电位器")) {
            EXPECT_TRUE(std::any_of(g->entries.begin(), g->entries.end(),
                                    [&](const GraduationEntry& e) { return e.strDisplay == sensor; }))
                << sensor.toStdString();
        }
        // Three names contain VO: RTDVO, TCVO and RVO. The comparison is case-sensitive, so
        // mVConfig.xml is not taken for a voltage file.
        const bool voltage = QString::fromLatin1(name).contains(QLatin1String("VO"));
        // Compares text, so the three decimals are part of the expectation; 10 or 20.0 would fail.
        EXPECT_EQ(values["OutHigh"], voltage ? QStringLiteral("10.000") : QStringLiteral("20.000"));
        // OutMin has to lie more than 0.01 below OutMax. Text that is not a number converts to 0,
        // so two unreadable values fail as well.
        EXPECT_LT(values["OutMin"].toDouble() + 0.01, values["OutMax"].toDouble());
    }
}

}  // namespace
