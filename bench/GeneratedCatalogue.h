/*
 * Builds complete ModelXml catalogues as GB2312 byte strings in memory and hands each back by
 * value. One generator walks a table of record shapes and writes numbered models that carry a
 * record of each shape. The other two make a single model text around a long Chinese name and
 * append it over and over, so their weight lies in size and not in variety; one of them also stops
 * at a byte budget. The shape table is built at the first call and read from then on, and no other
 * state lasts between calls.
 */
#pragma once
// A generated catalogue of N models whose versions carry every feature record in full: the
// 1,000-model catalogue the configuration bounds are measured against.
#include <algorithm>
#include <string>
#include <vector>

namespace bench {

// The pointers are not owned, so what they point to must outlive the table; the string literals
// used here last as long as the program.
struct FeatureShape
{
    const char* element;
    // Goes into the start tag as it stands, so it must already be quoted attribute text. An empty
    // one leaves a space before the closing bracket, which XML allows.
    const char* attributes;
    // The order matters: a child's place in the list decides the number written into it.
    std::vector<const char*> children;
};

// Function statics are built once, at the first call, and later calls hand out the same vector, so
// a caller may keep the reference.
inline const std::vector<FeatureShape>& Features()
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
    // A lambda builds the table because one record needs a changed copy of the shared analog list:
    // 19 children plus two passwords make 21, while the other users of the list keep 19.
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
inline std::string Catalogue(int models)
{
    // The text is plain ASCII, which GB2312 encodes in the same bytes, so the declared encoding
    // holds without a conversion.
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<ModelXml>\n";
    for (int m = 0; m < models; ++m) {
        // A series opens at models 0, 10, 20 and so on. With 12 models, Series0 holds M0 to M9 and
        // Series1 holds M10 and M11.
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
            // Counting starts again in each record, so its first child holds 1.25, its second
            // 2.25, and the last of 28 children 28.25.
            int k = 0;
            for (const char* child : f.children)
                xml += std::string("<") + child + ">" + std::to_string(++k) + ".25</" + child + ">";
            xml += std::string("</") + f.element + ">\n";
        }
        xml += "</Version>\n</Model>\n";
        // The second test closes a last series that is not full: with 12 models the tag is written
        // at m = 9 and at m = 11. With no models neither tag is written and the root stays empty.
        if (m % 10 == 9 || m == models - 1)
            xml += "</Series>\n";
    }
    xml += "</ModelXml>\n";
    return xml;
}

// Characters of GB2312 Chinese (two bytes each), as the installation's files are written.
inline std::string ChineseText(long long chars)
{
    // The count must not be negative: the cast would turn it into a huge size and reserve would
    // throw.
    std::string text;
    text.reserve(std::size_t(chars) * 2);
    for (long long i = 0; i < chars; ++i) {
        // Lead bytes run from B0 to D6 and trail bytes from A1 to FE, a block in which GB2312
        // assigns each pair a character. Both are above 7F, so no byte can be read as a quote or a
        // bracket. As 39 and 94 share no factor, the pairs repeat only after 3,666 characters;
        // character 39 is B0 C8, not B0 A1 again.
        text += char(0xB0 + i % 39);
        text += char(0xA1 + i % 94);
    }
    return text;
}

// The worst catalogue its bounds let in: every model at the bound, both its names Chinese at
// the bound, each with one version of seven attributes and an SOstraQarv record.
inline std::string WorstCatalogue(long long models, long long nameChars)
{
    const std::string name = ChineseText(nameChars);
    // Built once, since the models are identical. Its two names take four bytes for each character
    // of nameChars.
    const std::string model =
        "<Model modelName=\"" + name + "\" modelNameEng=\"" + name +
        "\"><Version version=\"V1.0\" typeDlgDevInfo=\"DevInfo\" typeDlgInput=\"Input\""
        " typeDlgOutput=\"Output\" typeDlgSetCalibrate=\"Cali\" typeFeature=\"Feature\""
        " seiralPortType=\"COM\"><SOstraQarv inputType=\"RTD\" numOfCH=\"1In1Out\" TableGroup=\"1\""
        " isLoopPower=\"No\"><mVOffset>1</mVOffset><rtdOffset>2</rtdOffset><mVCoef>3</mVCoef>"
        "<rtdCoef>4</rtdCoef><constLow>5</constLow><constHigh>6</constHigh></SOstraQarv></Version>"
        "</Model>\n";
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ModelXml>\n<Series SeriesName=\"" +
                      name + "\">\n";
    // The one reservation spares the loop from growing and copying a large string again and again.
    xml.reserve(xml.size() + model.size() * std::size_t(models) + 32);
    for (long long m = 0; m < models; ++m)
        xml += model;
    return xml + "</Series>\n</ModelXml>\n";
}

// Every record kind with its texts Chinese at the bound, up to a byte budget: series names,
// model names, their versions' texts and their feature records' attributes.
inline std::string LongNamesCatalogue(long long series, long long models, long long nameChars,
                                      long long bytes)
{
    const std::string name = ChineseText(nameChars);
    std::string version = "<Version";
    for (const char* key : {"version", "typeDlgDevInfo", "typeDlgInput", "typeDlgOutput",
                            "typeDlgSetCalibrate", "typeFeature", "seiralPortType", "autoSetFlow"})
        version += std::string(" ") + key + "=\"" + name + "\"";
    // With the eight attributes above and the model's two names, a model carries the name twelve
    // times: 100 characters make 2,400 bytes of names in each model.
    version += "><SOstraQarv inputType=\"" + name + "\" numOfCH=\"" + name + "\"/></Version>";
    const std::string model =
        "<Model modelName=\"" + name + "\" modelNameEng=\"" + name + "\">" + version + "</Model>\n";
    const std::string head = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ModelXml>\n";
    const std::string tail = "</ModelXml>\n";
    const std::string seriesHead = "<Series SeriesName=\"" + name + "\">\n";
    // series must not be zero, as it divides here. The division rounds down: 10 models in 3 series
    // give 3 each and one is left out, while 3 models in 10 series give 1 each and the loop ends
    // after three series.
    const long long perSeries = std::max(1LL, models / series);
    std::string xml = head;
    for (long long s = 0, m = 0; s < series && m < models; ++s) {
        std::string one = seriesHead;
        for (long long k = 0; k < perSeries && m + k < models; ++k)
            one += model;
        one += "</Series>\n";
        // A series goes in whole or not at all, so the document stays well formed, and the closing
        // tag is counted before it is added. The sizes are cast to signed because bytes is signed.
        if ((long long)(xml.size() + one.size() + tail.size()) > bytes)
            break;
        xml += one;
        m += perSeries;
    }
    return xml + tail;
}

}  // namespace bench
