// docs/parameter-keys.md lists the keys every model's pages take, as the pages build them.
#include "app/ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "framework/ConfigPageBase.h"
#include "framework/SettingPageBase.h"
#include "tabs/SettingDlg.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

QString KeyListPath()
{
    return TempInstallation::SourceDir() + QStringLiteral("/docs/parameter-keys.md");
}

QString KeyCell(const QStringList& keys)
{
    if (keys.isEmpty())
        return QStringLiteral("-");
    QStringList quoted;
    for (const QString& key : keys)
        quoted << QStringLiteral("`%1`").arg(key);
    return quoted.join(QStringLiteral(", "));
}

// Rows of one series: a row's text and the models that show it, in the order first met.
struct RowTable
{
    std::vector<std::pair<QString, QStringList>> rows;

    void Add(const QString& row, const QString& model)
    {
        for (auto& [text, models] : rows) {
            if (text == row) {
                if (!models.contains(model))
                    models << model;
                return;
            }
        }
        rows.push_back({row, {model}});
    }
};

QString ModelsCell(const QStringList& models, int seriesModels)
{
    return models.size() == seriesModels ? QStringLiteral("all") : models.join(QStringLiteral(", "));
}

// "Ostra-R" of "Ostra-R RTD transmitter".
QString ShortName(const ModelRecord& model)
{
    return model.modelNameEng.section(QLatin1Char(' '), 0, 0);
}

// The list as the pages of the sample's models build it now.
QString BuildKeyList(CTessarinDlg& dlg)
{
    QString out = QStringLiteral(
        "# Parameter keys\n\n"
        "Generated from the pages of every model of the sample installation; do not edit it.\n"
        "Parameter files and remote commands of the region \"Config\" name a configuration\n"
        "parameter by its key; \"SettingCalibrate\" names a set point and \"SettingGetValue\" a\n"
        "value of the model's calibration page (\"Factory\" and \"Test\" releases). Page names are\n"
        "those of the English interface. How to refresh the list: [tools.md](tools.md#parameter-key-list).\n"
        "\n"
        "Hidden items have no row and hold no value. `DownloadConfirm` ends a configuration page's\n"
        "download with the command that makes the device keep the values written (the Regular\n"
        "framing's commit, also after an upload; the register framing's commit, in some releases\n"
        "after a question whose No discards them; the Modbus lines' save). `DownloadPassword` sends\n"
        "the write-authorisation codes before a register-framing page's writes. Saved parameter files\n"
        "carry them too, with an empty value that is not used.\n"
        "\n"
        "The keys are the pages' own. A key that stands twice in a row names two items: Dorsalo's\n"
        "`Cali4mA`, `Cali20mA` and `GetValueOut` (one for each output channel) and Cavel's\n"
        "`GetValueCalCH1RTD` and `GetValueCalCH2RTD` (the RTD reference and the millivolt reference of\n"
        "a channel). A flow step or remote command that names such a key reaches the first of them\n"
        "(the first channel, the RTD reference); the second is reached on the page only. The empty key\n"
        "at the end of Dorsalo's set points is the break-diagnosis switch, which its two buttons on the\n"
        "page drive and no command can name.\n");
    for (const SeriesRecord& series : g_SeriesList) {
        RowTable config, calibration;
        for (const ModelRecord& model : series.models) {
            for (const ModelVersionRecord& version : model.versions) {
                g_Selection.modelName = model.modelNameEng;
                g_Selection.version = version;
                dlg.Config().ClearPages();
                dlg.Config().BuildPages();
                for (CMyDlgVP* page : dlg.Config().ShownPages()) {
                    QStringList keys;
                    for (CConfigObjProcess* item : page->m_pGroup->m_Items)
                        if (!item->IsHidden())
                            keys << item->m_Key;
                    config.Add(QStringLiteral("| %1 | %2 |").arg(page->m_pGroup->m_NameEn, KeyCell(keys)),
                               ShortName(model));
                }
                dlg.Setting().DestroyCurrentPage();
                dlg.Setting().ShowModelPage();
                CMySettingDlgVP* page = dlg.Setting().CurrentPage();
                if (!page || !page->IsCreated())
                    continue;
                QStringList points, values;
                for (const CSetObjProcess* point : page->m_pSetPoints->m_Items)
                    points << point->m_Key;
                for (const CConfigObjProcess* value : page->m_pValues->m_Items)
                    values << value->m_Key;
                calibration.Add(QStringLiteral("| %1 | %2 |").arg(KeyCell(points), KeyCell(values)),
                                ShortName(model));
            }
        }
        const int count = int(series.models.size());  // rows name a model by its first word
        out += QStringLiteral("\n## %1\n\nConfiguration pages:\n\n| Page | Keys | Models |\n|---|---|---|\n")
                   .arg(series.SeriesName);
        for (const auto& [row, models] : config.rows)
            out += row + QStringLiteral(" %1 |\n").arg(ModelsCell(models, count));
        if (calibration.rows.empty()) {
            out += QStringLiteral("\nNo calibration page.\n");
            continue;
        }
        out += QStringLiteral("\nCalibration page:\n\n| Set points | Values | Models |\n|---|---|---|\n");
        for (const auto& [row, models] : calibration.rows)
            out += row + QStringLiteral(" %1 |\n").arg(ModelsCell(models, count));
    }
    return out;
}

}  // namespace

// The committed list is the one the pages build; TESSARIN_WRITE_KEY_LIST=1 rewrites it.
TEST(ParameterKeyList, TheCommittedListIsTheOneThePagesBuild)
{
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage("English");
    ASSERT_TRUE(shell.Start());
    const QString fresh = BuildKeyList(shell.Dlg());
    ASSERT_TRUE(fresh.contains(QStringLiteral("`OutHigh`")));

    QFile file(KeyListPath());
    if (qEnvironmentVariableIsSet("TESSARIN_WRITE_KEY_LIST")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << KeyListPath().toStdString();
        file.write(fresh.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "docs/parameter-keys.md is missing";
    EXPECT_TRUE(QString::fromUtf8(file.readAll()) == fresh)
        << "docs/parameter-keys.md differs from the pages: refresh it with "
           "TESSARIN_WRITE_KEY_LIST=1 ./test.sh -R ParameterKeyList";
}
