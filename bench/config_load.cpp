// Loading the configuration at start-up: a generated catalogue of N models whose versions
// carry every feature record in full (loading must grow linearly with N), and the whole
// sample installation in the loader's order.
#include "config/ConfigXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

struct FeatureShape
{
    const char* element;
    const char* attributes;
    std::vector<const char*> children;
};

const std::vector<FeatureShape>& Features()
{
    static const std::vector<const char*> analogChildren{
        "mVOffset", "rtdOffset", "mVCoef", "rtdCoef", "constLow", "constHigh",
        "CaliLimitMVMax", "CaliLimitMVMin", "CaliLimitRtdMax", "CaliLimitRtdMin",
        "CaliLimit4mAMax", "CaliLimit4mAMin", "CaliLimit20mAMax", "CaliLimit20mAMin",
        "CaliLimit2VMax", "CaliLimit2VMin", "CaliLimit10VMax", "CaliLimit10VMin", "CaliRtdGain"};
    static const char* analogAttributes =
        R"(inputType="RTD" solutionMCU="Aducm361" numOfCH="1In1Out" TableGroup="1" )"
        R"(isLoopPower="Looppower" IsHaveRelay="Yes" IsHaveModbus="No" IsHaveOut="Yes" )"
        R"(IsVolOut="No" Add20mAOffset="3" IsIOConst="true")";
    static const std::vector<FeatureShape> features = [] {
        std::vector<const char*> yelvan = analogChildren;
        yelvan.push_back("PassWordAA");
        yelvan.push_back("PassWord55");
        return std::vector<FeatureShape>{
            {"SWend",
             R"(ishavemodbus="Yes" ishaverelay="Yes" islooppower="No" sensortype="RTDTC" inputcount="2" outputcount="2")",
             {"mVOffset", "rtdOffset", "mVCoef", "rtdCoef", "CaliLimitMVMax", "CaliLimitMVMin",
              "CaliLimitRtdMax", "CaliLimitRtdMin", "CaliLimitVMax", "CaliLimitVMin",
              "CaliLimitmAMax", "CaliLimitmAMin", "CaliLimitRMax", "CaliLimitRMin",
              "CaliLimit4mAMax", "CaliLimit4mAMin", "CaliLimit20mAMax", "CaliLimit20mAMin",
              "CaliLimit2VMax", "CaliLimit2VMin", "CaliLimit10VMax", "CaliLimit10VMin",
              "CaliLimit1VMax", "CaliLimit1VMin", "CaliLimit5VMax", "CaliLimit5VMin",
              "PasswordAA", "Password55"}},
            {"SOstraQarv", analogAttributes, analogChildren},
            {"SRundel", analogAttributes, analogChildren},
            {"SYelvan", analogAttributes, yelvan},
            {"SBrennik", R"(inputType="TC" numOfCH="1In1Out" CJC="OUT" IsHaveMV="Yes")",
             {"mVOffset", "rtdOffset", "CaliLimitMVMax", "CaliLimitMVMin", "CaliLimitRtdMax",
              "CaliLimitRtdMin", "CaliLimit4mAMax", "CaliLimit4mAMin", "CaliLimit20mAMax",
              "CaliLimit20mAMin", "CaliLimit1VMax", "CaliLimit1VMin", "CaliLimit5VMax",
              "CaliLimit5VMin", "CaliLimitVcc12VMax", "CaliLimitVcc12VMin",
              "CaliLimitVcc3VMax", "CaliLimitVcc3VMin", "PasswordAA", "Password55"}},
            {"SLumbo", R"(numOfCH="1In4Out")",
             {"CaliLimitInput20mAMax", "CaliLimitInput20mAMin", "CaliLimitInput10VMax",
              "CaliLimitInput10VMin", "CaliLimitOutput20mAMax", "CaliLimitOutput20mAMin",
              "CaliLimitOutput10VMax", "CaliLimitOutput10VMin", "CaliLimitOutput4mAMax",
              "CaliLimitOutput4mAMin", "CaliLimitOutput1VMax", "CaliLimitOutput1VMin"}},
            {"SPelko", R"(numofRelay="2")",
             {"CaliLimitIn0mAMax", "CaliLimitIn0mAMin", "CaliLimit4mAInMax", "CaliLimit4mAInMin",
              "CaliLimit20mAInMax", "CaliLimitOutput20mAMin", "CaliLimit1VInMax",
              "CaliLimit1VInMin", "CaliLimit10VInMax", "CaliLimit10VInMin"}},
            {"SModbusJask", "", {"Type", "NeedPopWindow"}},
            {"SHesk", R"(inputType="PV" outputType="VI" numOfCH="1In1Out")",
             {"CaliLimit4mAInMax", "CaliLimit4mAInMin", "CaliLimit20mAInMax",
              "CaliLimit20mAInMin", "CaliLimit1VInMax", "CaliLimit1VInMin", "CaliLimit10VInMax",
              "CaliLimit10VInMin", "CaliLimit4mAOutMax", "CaliLimit4mAOutMin",
              "CaliLimit20mAOutMax", "CaliLimit20mAOutMin", "CaliLimit1VOutMax",
              "CaliLimit1VOutMin", "CaliLimit10VOutMax", "CaliLimit10VOutMin"}},
        };
    }();
    return features;
}

// Ten models per series, one version per model with all nine feature records.
std::string Catalogue(int models)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<ModelXml>\n";
    for (int m = 0; m < models; ++m) {
        if (m % 10 == 0)
            xml += "<Series SeriesName=\"Series" + std::to_string(m / 10) +
                   "\" SeriesBitmap=\"series.png\">\n";
        const std::string n = std::to_string(m);
        xml += "<Model modelName=\"M" + n + "\" modelBitmap=\"m.png\" modelNameEng=\"Model " + n +
               "\" modelBitmapEng=\"m_en.png\">\n";
        xml += "<Version version=\"1.0\" typeDlgDevInfo=\"DevInfo_Wend\" typeDlgInput="
               "\"InputInfo_Wend\" typeDlgOutput=\"OutputInfo_Wend\" typeDlgModbus=\"Modbus_Wend\""
               " typeDlgRelay=\"Relay_Wend\" typeDlgSetCalibrate=\"SetCalibrate_Wend\""
               " typeDlgDebugGetPara=\"DebugGetPara_Wend\" typeDlgDebugCalculator=\"Calculator\""
               " typeDlgMonitorOutput=\"Monitor_Wend\" typeFeature=\"Feature_Wend\""
               " seiralPortType=\"COMforBrennik\" autoSetFlow=\"FlowWend\">\n";
        for (const FeatureShape& f : Features()) {
            xml += std::string("<") + f.element + " " + f.attributes + ">";
            int k = 0;
            for (const char* child : f.children)
                xml += std::string("<") + child + ">" + std::to_string(++k) + ".25</" + child + ">";
            xml += std::string("</") + f.element + ">\n";
        }
        xml += "</Version>\n</Model>\n";
        if (m % 10 == 9 || m == models - 1)
            xml += "</Series>\n";
    }
    xml += "</ModelXml>\n";
    return xml;
}

void BM_LoadCatalogue(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("ModelXml.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the catalogue");
            return;
        }
        const std::string xml = Catalogue(models);
        file.write(xml.data(), static_cast<qint64>(xml.size()));
    }
    std::vector<SeriesRecord> list;
    for (auto _ : state) {
        if (!CConfigXml::ReadModelXml(path, list)) {
            state.SkipWithError("the catalogue did not load");
            return;
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetComplexityN(models);
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK(BM_LoadCatalogue)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

QString SampleFolder()
{
    const QByteArray source = qgetenv("TESSARIN_SOURCE_DIR");
    const QString root = source.isEmpty()
                             ? QStringLiteral(TESSARIN_SOURCE_TREE)
                             : QString::fromLocal8Bit(source);
    return QDir(root).filePath("data/ConfigFile/ConfigXML");
}

// Every file the start-up loader reads, in its order, plus the splash page.
void BM_LoadSampleInstallation(benchmark::State& state)
{
    const QDir folder(SampleFolder());
    if (!folder.exists("ModelXml.xml")) {
        state.SkipWithError("no sample installation in data/");
        return;
    }
    for (auto _ : state) {
        LocalEntryRecord local;
        std::vector<SeriesRecord> series;
        FrameInfoRecord frame;
        std::vector<PortTypeRecord> ports;
        std::vector<GraduationGroup> ostra, brennik, jask, wend;
        std::vector<FlowRecord> flows;
        std::vector<TextItem> texts, textsEng, splashTexts;
        std::vector<PictureItem> pictures, picturesEng, splashPictures;
        CConfigXml::ReadLocalEntry(folder.filePath("LocalEntry.xml"), local);
        const bool ok =
            CConfigXml::ReadModelXml(folder.filePath("ModelXml.xml"), series) &&
            CConfigXml::ReadFrameXml(folder.filePath("FrameXml.xml"), frame, ports) &&
            CConfigXml::ReadGraduationXml(folder.filePath("GraduationXml.xml"), ostra, brennik,
                                          jask, wend) &&
            CConfigXml::ReadAutoSetFlowXml(folder.filePath("AutoSetFlowXml.xml"), flows) &&
            CConfigXml::ReadTextPage(folder.filePath("AboutTextXmlEng.xml"), textsEng,
                                     picturesEng) &&
            CConfigXml::ReadTextPage(folder.filePath("AboutTextXml.xml"), texts, pictures);
        CConfigXml::ReadTextPage(folder.filePath("SplashXml.xml"), splashTexts, splashPictures);
        if (!ok) {
            state.SkipWithError("a file of the sample installation did not load");
            return;
        }
        benchmark::DoNotOptimize(series.data());
    }
}
BENCHMARK(BM_LoadSampleInstallation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
