// Every sample flow calibrates every calibration point of the pages of the models it is named
// for, with the reference the page expects and the meter reading brought to the page's scale.
// The flows and the catalogue are the generator's output of the moment: a regenerated file is
// what is checked.
#include "ShellFixture.h"

#include "automation/Calibrator.h"
#include "config/ConfigGlobals.h"
#include "platform/Numbers.h"
#include "framework/SetPointObjects.h"
#include "framework/SettingPageBase.h"
#include "lines/common/RegularItems.h"
#include "tabs/SettingDlg.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kGeneratedFiles[] = {"ConfigFile/ConfigXML/ModelXml.xml", "ConfigFile/ConfigXML/AutoSetFlowXml.xml"};

// Runs a copy of the generator (it writes ../../data beside its folder); the folder of the
// data it wrote, or an empty text when it could not run.
QString RunGenerator(const QTemporaryDir& dir, std::string* error)
{
    const QString tools = dir.filePath(QStringLiteral("tools/gradgen"));
    QDir().mkpath(tools);
    const QDir gradgen(TempInstallation::SourceDir() + QStringLiteral("/tools/gradgen"));
    for (const QString& name : gradgen.entryList({QStringLiteral("*.py")}, QDir::Files))
        if (!QFile::copy(gradgen.filePath(name), tools + QLatin1Char('/') + name)) {
            *error = "cannot copy " + name.toStdString();
            return QString();
        }
    QProcess run;
    run.start(QStringLiteral("python3"), {tools + QStringLiteral("/installation.py")});
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        *error = run.readAllStandardError().toStdString();
        return QString();
    }
    return dir.filePath(QStringLiteral("data"));
}

bool IsOutput(const QString& key)
{
    return key.startsWith(QLatin1String("Cali4mA")) || key.startsWith(QLatin1String("Cali20mA")) ||
           key.startsWith(QLatin1String("CalibOutput"));
}

bool IsLowPoint(const QString& key)
{
    return key.contains(QLatin1String("4mA")) || key.contains(QRegularExpression(QStringLiteral("P?1V")));
}

// What the reference meter shows, in volts or amperes, when the device drives an output point's
// nominal value: the channel's own quantity as the device lines define it.
std::optional<double> MeterNominal(const QString& line, const QString& key)
{
    bool volts = false;
    double lowVolts = 2, highVolts = 10;
    if (line == QLatin1String("Ostra")) {
        volts = OstraFeature().IsVolOut;
    } else if (line == QLatin1String("Rundel")) {
        volts = key.endsWith(QLatin1String("CH1"));
    } else if (line == QLatin1String("Hesk")) {
        volts = key.endsWith(QLatin1String("V"));
        lowVolts = 1;
    } else if (!key.startsWith(QLatin1String("Cali4mA")) && !key.startsWith(QLatin1String("Cali20mA"))) {
        return std::nullopt;
    }
    const bool low = IsLowPoint(key);
    if (volts)
        return low ? lowVolts : highVolts;
    return low ? 0.004 : 0.020;
}

// The reference on a point's button ("CH1：300.1Ω" gives "300.1Ω") and the channel it names.
void ButtonReference(const CSetObjProcess& point, QString* reference, QString* channel)
{
    const auto* button = qobject_cast<const QAbstractButton*>(point.m_pButton);
    QString text = button ? button->text() : QString();
    const qsizetype colon = std::max(text.lastIndexOf(QChar(0xFF1A)), text.lastIndexOf(QLatin1Char(':')));
    *reference = text.mid(colon + 1).trimmed();
    const QRegularExpressionMatch ch = QRegularExpression(QStringLiteral("CH\\d")).match(text.left(std::max<qsizetype>(colon, 0)));
    *channel = ch.hasMatch() ? ch.captured(0) : QString();
}

QString SourceFor(const QString& reference)
{
    return QStringLiteral("MC6") + reference + QStringLiteral("Out");
}

bool Targets(const StepRecord& step, const QString& action, const QString& key)
{
    return step.region == QLatin1String("SettingCalibrate") && step.actionCommand == action && step.targetObject == key;
}

class Coverage
{
public:
    Coverage(CMySettingDlgVP& page, const FlowRecord& flow, const QString& line, MessageBoxRecorder& boxes)
        : m_Steps(flow.steps), m_Line(line), m_Boxes(boxes)
    {
        for (const CSetObjProcess* point : page.m_pSetPoints->m_Items) {
            QString reference, channel;
            ButtonReference(*point, &reference, &channel);
            if (point->m_IsCalibrationPoint && !IsOutput(point->m_Key) && !channel.isEmpty())
                m_InputChannels.insert(channel);
        }
    }

    // What is wrong with the flow for this point; empty when it is calibrated.
    std::vector<std::string> Check(CSetObjProcess& point)
    {
        std::vector<std::string> faults;
        const QString& key = point.m_Key;
        const std::string name = key.toStdString();
        int save = -1;
        for (int i = 0; i < int(m_Steps.size()); ++i)
            if (Targets(m_Steps[std::size_t(i)], QStringLiteral("SaveValueFromScreen"), key))
                save = i;
        if (save < 0)
            return {name + ": no save"};
        int drive = -1;
        for (int i = save - 1; i >= 0 && drive < 0; --i)
            if (Targets(m_Steps[std::size_t(i)], QStringLiteral("CalibrateToScreen"), key))
                drive = i;
        if (drive < 0)
            return {name + ": no drive or measure before its save"};
        if (m_Line == QLatin1String("Nabbit-Pelko") || key.startsWith(QLatin1String("CaliMasterVCC")))
            return faults;  // trimmed values and the device's own supplies: nothing to read
        if (IsOutput(key))
            CheckReading(point, drive, save, &faults);
        else
            CheckReference(point, drive, &faults);
        return faults;
    }

private:
    void CheckReading(CSetObjProcess& point, int drive, int save, std::vector<std::string>* faults)
    {
        const std::string name = point.m_Key.toStdString();
        const StepRecord* reading = nullptr;
        for (int i = drive + 1; i < save; ++i) {
            const StepRecord& step = m_Steps[std::size_t(i)];
            if (step.targetObject == point.m_Key &&
                (step.actionCommand == QLatin1String("ReadMuiltimeterToScreen") ||
                 step.actionCommand.startsWith(QLatin1String("MC6Measure"))))
                reading = &step;
        }
        if (!reading) {
            faults->push_back(name + ": nothing reads the output between its drive and its save");
            return;
        }
        double nominal = 0;
        if (reading->actionCommand.startsWith(QLatin1String("MC6Measure"))) {
            // The calibrator answers in the point's unit.
            const bool volts = reading->actionCommand == QLatin1String("MC6MeasureV");
            if (volts != !point.m_Key.contains(QLatin1String("mA")))
                faults->push_back(name + ": the calibrator measures the wrong quantity");
            nominal = IsLowPoint(point.m_Key) ? (volts ? 1 : 4) : (volts ? 10 : 20);
        } else {
            const std::optional<double> meter = MeterNominal(m_Line, point.m_Key);
            if (!meter) {
                faults->push_back(name + ": no meter quantity known for this output");
                return;
            }
            nominal = *meter;
        }
        double value = 0;
        if (!ApplyStepFormula(nominal, reading->valueSend, &value)) {
            faults->push_back(name + ": formula \"" + reading->valueSend.toStdString() + "\" does not apply");
            return;
        }
        // The nominal reading, as the step puts it on the page, passes the page's own check in
        // the range it starts in without a question.
        m_Boxes.Clear();
        m_Boxes.Answer(MbAnswer::No);
        point.m_Value = CFormat("%.6f", value);
        point.ShowValue();
        const bool passed = point.CheckLimits();
        if (!passed || m_Boxes.Count() > 0)
            faults->push_back(name + ": a nominal reading with formula \"" + reading->valueSend.toStdString() +
                              "\" gives " + CFormat("%g", value).toStdString() + ", which the page questions (" +
                              m_Boxes.Last().text.toStdString() + ")");
        m_Boxes.Clear();
        point.ClearValue();
    }

    void CheckReference(const CSetObjProcess& point, int drive, std::vector<std::string>* faults)
    {
        const std::string name = point.m_Key.toStdString();
        QString reference, channel;
        ButtonReference(point, &reference, &channel);
        // The reference comes after the step before that belongs to another point.
        for (int i = drive - 1; i >= 0; --i) {
            const StepRecord& step = m_Steps[std::size_t(i)];
            if (step.region == QLatin1String("SettingCalibrate") && step.targetObject != point.m_Key)
                break;
            if (Targets(step, SourceFor(reference), point.m_Key))
                return;
            if (step.region == QLatin1String("Null") && step.actionCommand == QLatin1String("PopOutMsgBox") &&
                step.valueRecv.contains(reference) &&
                (m_InputChannels.size() < 2 || step.valueRecv.contains(channel)))
                return;
        }
        faults->push_back(name + ": no reference " + channel.toStdString() + " " + reference.toStdString() +
                          " asked for or sourced before its measurement");
    }

    const std::vector<StepRecord>& m_Steps;
    QString m_Line;
    MessageBoxRecorder& m_Boxes;
    std::set<QString> m_InputChannels;
};

}  // namespace

// The committed catalogue and flows are what the generator writes now.
TEST(FlowCoverage, TheCommittedFlowsAreTheGeneratorsOutput)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    std::string error;
    const QString data = RunGenerator(dir, &error);
    ASSERT_FALSE(data.isEmpty()) << error;
    for (const char* file : kGeneratedFiles) {
        const QString relative = QString::fromLatin1(file);
        EXPECT_EQ(ReadFileBytes(data + QLatin1Char('/') + relative),
                  ReadFileBytes(TempInstallation::SourceDir() + QStringLiteral("/data/") + relative))
            << file << " is stale: run tools/gradgen/installation.py";
    }
}

// One row per model with a flow: every calibration point of its page has a drive or measure step
// followed by a save, inputs with the page's reference, outputs read in the channel's quantity
// with a formula that brings the nominal reading to the page's scale in its starting range.
TEST(FlowCoverage, EveryModelsFlowCalibratesEveryPointOfItsPage)
{
    ShellFixture shell(QStringLiteral("Factory"));
    QTemporaryDir dir;
    if (!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        std::string error;
        const QString data = RunGenerator(dir, &error);
        ASSERT_FALSE(data.isEmpty()) << error;
        for (const char* file : kGeneratedFiles)
            ASSERT_TRUE(shell.installation.WriteFile(QString::fromLatin1(file),
                                                     ReadFileBytes(data + QLatin1Char('/') + QString::fromLatin1(file))));
    }
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    std::vector<std::string> rows;
    int models = 0;
    for (const SeriesRecord& series : g_SeriesList) {
        for (const ModelRecord& model : series.models) {
            for (const ModelVersionRecord& version : model.versions) {
                if (version.autoSetFlow.isEmpty())
                    continue;
                const std::string where = (model.modelNameEng + " " + version.version + " " + version.autoSetFlow).toStdString();
                const FlowRecord* flow = nullptr;
                for (const FlowRecord& candidate : g_FlowList)
                    if (candidate.name == version.autoSetFlow)
                        flow = &candidate;
                if (!flow) {
                    rows.push_back(where + ": no such flow");
                    continue;
                }
                ++models;
                g_Selection.modelName = model.modelNameEng;
                g_Selection.version = version;
                dlg.Config().ClearPages();
                dlg.Config().BuildPages();
                dlg.Setting().DestroyCurrentPage();
                dlg.Setting().ShowModelPage();
                CMySettingDlgVP* page = dlg.Setting().CurrentPage();
                if (!page || !page->IsCreated())
                    continue;  // no calibration page: nothing to calibrate
                const QString line = series.SeriesName.section(QLatin1Char(' '), 0, 0);
                Coverage coverage(*page, *flow, line, shell.boxes);
                for (CSetObjProcess* point : page->m_pSetPoints->m_Items) {
                    if (!point->m_IsCalibrationPoint)
                        continue;
                    for (const std::string& fault : coverage.Check(*point))
                        rows.push_back(where + ": " + fault);
                }
            }
        }
    }
    EXPECT_GT(models, 0);
    std::string list;
    for (const std::string& row : rows)
        list += row + "\n";
    EXPECT_TRUE(rows.empty()) << list;
}
