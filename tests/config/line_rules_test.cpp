// Each line's store rule and pause are the line's, whatever feature elements a version carries,
// and a catalogue naming a line the program does not know is refused, naming the version.
#include "config/ConfigXml.h"
#include "config/LineRules.h"
#include "config/ModelRecords.h"

#include "support/TempInstallation.h"

#include <QDir>
#include <gtest/gtest.h>


namespace {

std::vector<SeriesRecord> SampleCatalogue()
{
    std::vector<SeriesRecord> series;
    const QString path = QDir(TempInstallation::SourceDir()).filePath(QStringLiteral("data/ConfigFile/ConfigXML/ModelXml.xml"));
    EXPECT_TRUE(CConfigXml::ReadModelXml(path, series));
    return series;
}

}  // namespace

// The rule follows the line's key (and the Jask type), never the feature elements a version
// carries.
TEST(LineRules, TheRuleIsTheLinesWhateverTheFeatureElements)
{
    const struct
    {
        const char* key;
        const char* jaskType;
        bool lumboElement;
        bool known;
        bool storesByEndCommand;
        bool storesEachWrite;
        unsigned pauseMs;
    } cases[] = {
        {"DevInfo_Sorrel", "", true, true, true, false, 0},
        {"DevInfo_Sorrel", "", false, true, true, false, 0},
        {"DevInfo_Brennik", "", true, true, true, false, 0},
        {"DevInfo_Lumbo", "", false, true, false, true, 0},
        {"DevInfo_Jask_Pruvo", "Vorlant", false, true, false, false, 500},
        {"DevInfo_Jask_Pruvo", "Ulmetra", false, true, false, true, 0},
        // Any other type is the standard map, as the pages take it.
        {"DevInfo_Jask_Pruvo", "", false, true, false, false, 500},
        {"DevInfo_Jask_Zindel", "Ulmetra", false, true, false, false, 300},
        {"DevInfo_Unheard", "", true, false, false, false, 0},
        {"", "", false, false, false, false, 0},
        {"devinfo_brennik", "", false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.jaskType);
        ModelVersionRecord v;
        v.typeDlgDevInfo = QString::fromLatin1(c.key);
        v.seiralPortType = QStringLiteral("COMforBrennik");
        v.SModbusJask.present = *c.jaskType != 0;
        v.SModbusJask.Type = QString::fromLatin1(c.jaskType);
        v.SLumbo.present = c.lumboElement;
        const LineRule* rule = LineRuleOf(v);
        ASSERT_EQ(rule != nullptr, c.known);
        if (!rule)
            continue;
        EXPECT_EQ(rule->storesByEndCommand, c.storesByEndCommand);
        EXPECT_EQ(rule->storesEachWrite, c.storesEachWrite);
        EXPECT_EQ(rule->pauseMs, c.pauseMs);
    }
}

TEST(LineRules, ACatalogueWithAVersionOfAnUnknownLineIsRefusedNamingIt)
{
    std::vector<SeriesRecord> series = SampleCatalogue();
    ASSERT_FALSE(series.empty());
    FileRefusal why;
    EXPECT_FALSE(RefuseUnknownLines(series, &why));
    EXPECT_FALSE(why.IsSet());

    ASSERT_FALSE(series.back().models.empty());
    ModelRecord& model = series.back().models.back();
    ModelVersionRecord odd = model.versions.back();
    odd.version = QStringLiteral("V9.9");
    odd.typeDlgDevInfo = QStringLiteral("DevInfo_Unheard");
    model.versions.push_back(odd);
    EXPECT_TRUE(RefuseUnknownLines(series, &why));
    EXPECT_EQ(why.what, FileRefusal::What::Line);
    EXPECT_FALSE(why.IsBound());
    const QString reason = FileRefusalReason(why, [](int id) { return BuiltInRefusalText(id, true); });
    EXPECT_EQ(reason, QStringLiteral("It holds a model of a device line the program does not know: %1 V9.9 (DevInfo_Unheard).")
                          .arg(model.modelName));
    // A version without a key is named by an empty pair of quotes.
    model.versions.back().typeDlgDevInfo.clear();
    EXPECT_TRUE(RefuseUnknownLines(series, &why));
    EXPECT_TRUE(FileRefusalReason(why, [](int id) { return BuiltInRefusalText(id, false); }).endsWith(QStringLiteral("V9.9 (\"\")。")));
}
