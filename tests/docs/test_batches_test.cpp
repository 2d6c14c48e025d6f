// How the suite runs its tests in batches: cmake/WriteTestBatches.cmake lists a test executable
// and writes its CTest entries, cmake/run-test-batch.sh runs one. Tried on a probe whose tests
// fail, abort, end the process well in the middle of a test, skip, and carry printed values with
// brackets that do not pair up (tests/batchprobe/batch_probe.cpp): every test is named, whatever
// came before it.
#include "support/TempInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace test_batches {

struct Entry {
    QString name;
    QString runner;
    QString executable;
    QString filter;
};

struct Outcome {
    int status = -1;
    QString output;
};

QString Probe()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/batch_probe");
}

QProcessEnvironment CleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The suite's own runner may have named these for this process.
    env.remove(QStringLiteral("TESSARIN_TEST_PROGRESS"));
    env.remove(QStringLiteral("TESSARIN_TEST_TIMES"));
    // The probe's outcomes follow its order: a shuffled run of this suite must not shuffle it.
    for (const QString& name : env.keys())
        if (name.startsWith(QStringLiteral("GTEST_")))
            env.remove(name);
    return env;
}

Outcome RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(CleanEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Outcome outcome;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        outcome.output = QStringLiteral("(did not end within 120 s)");
        return outcome;
    }
    outcome.output = QString::fromUtf8(process.readAll());
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
}

// The entries the batch writer makes of the probe, each as CTest would run it.
std::vector<Entry> WriteEntries(const QString& folder, QString* names)
{
    const QString output = folder + QStringLiteral("/probe_batches.cmake");
    const QString source = TempInstallation::SourceDir();
    const Outcome written = RunProgram(QStringLiteral("cmake"),
        {QStringLiteral("-D"), QStringLiteral("TEST_EXECUTABLE=") + Probe(),
         QStringLiteral("-D"), QStringLiteral("TEST_WORKING_DIR=") + folder,
         QStringLiteral("-D"), QStringLiteral("TEST_SOURCE_DIR=") + source,
         QStringLiteral("-D"), QStringLiteral("COSTS=") + folder + QStringLiteral("/no-costs.txt"),
         QStringLiteral("-D"), QStringLiteral("SOLO=") + folder + QStringLiteral("/no-solo.txt"),
         QStringLiteral("-D"), QStringLiteral("BATCH_SECONDS=30"),
         QStringLiteral("-D"), QStringLiteral("RUNNER=") + source + QStringLiteral("/cmake/run-test-batch.sh"),
         QStringLiteral("-D"), QStringLiteral("OUTPUT=") + output,
         QStringLiteral("-P"), source + QStringLiteral("/cmake/WriteTestBatches.cmake")});
    EXPECT_EQ(written.status, 0) << written.output.toStdString();
    QFile names_file(output + QStringLiteral(".names"));
    if (names_file.open(QIODevice::ReadOnly))
        *names = QString::fromUtf8(names_file.readAll());
    QFile file(output);
    std::vector<Entry> entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    static const QRegularExpression add(QStringLiteral(
        R"(^add_test\(\[==\[(.*)\]==\] \[==\[(.*)\]==\] \[==\[(.*)\]==\] \[==\[(.*)\]==\]\)$)"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = add.match(line);
        if (m.hasMatch())
            entries.push_back({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
    }
    return entries;
}

Outcome RunEntry(const Entry& entry)
{
    return RunProgram(QStringLiteral("bash"), {entry.runner, entry.executable, entry.filter});
}

TEST(TestBatches, EveryTestOfABatchIsNamedWhateverEndedItsProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString names;
    const std::vector<Entry> entries = WriteEntries(folder.path(), &names);
    // One batch, across the probe's two suites.
    ASSERT_EQ(entries.size(), 1u) << names.toStdString();

    // Every test is listed by its whole name, the bracketed values' too.
    for (const char* name : {"Probe.Passes", "Probe.Fails", "Probe.Aborts", "Probe.FollowsTheAbort",
                             "Probe.ExitsWell", "Probe.Skips", "Values/BracketProbe.TakesItsValue/0",
                             "Values/BracketProbe.TakesItsValue/1"})
        EXPECT_TRUE(names.contains(QLatin1String(name) + QLatin1Char('\t'))) << name;

    const Entry& probe = entries[0];
    EXPECT_EQ(probe.name, QStringLiteral("Probe.Passes+7"));
    const Outcome run = RunEntry(probe);
    const std::string output = run.output.toStdString();
    EXPECT_NE(run.status, 0) << output;
    EXPECT_TRUE(run.output.contains(QStringLiteral("FAILED: Probe.Fails\n"))) << output;
    EXPECT_TRUE(run.output.contains(QRegularExpression(
        QStringLiteral(R"(INTERRUPTED \(the process ended during it, status \d+\): Probe\.Aborts\n)"))))
        << output;
    for (const char* unrun : {"Probe.FollowsTheAbort", "Probe.ExitsWell", "Probe.Skips",
                              "Values/BracketProbe.TakesItsValue/0", "Values/BracketProbe.TakesItsValue/1"})
        EXPECT_TRUE(run.output.contains(QStringLiteral("DID NOT RUN in the batch: ") +
                                        QLatin1String(unrun) + QLatin1Char('\n')))
            << unrun << "\n" << output;
    // Each unfinished test runs alone: one that ends the process with status 0 is not a pass.
    EXPECT_TRUE(run.output.contains(QStringLiteral("=== alone: Probe.FollowsTheAbort passed, status 0")))
        << output;
    EXPECT_TRUE(run.output.contains(QStringLiteral("=== alone: Probe.ExitsWell interrupted, status 0")))
        << output;
    EXPECT_TRUE(run.output.contains(QStringLiteral("=== alone: Probe.Skips skipped, status 0"))) << output;
    // The next suite's tests, carrying values with brackets, run alone and pass.
    for (const char* value : {"Values/BracketProbe.TakesItsValue/0", "Values/BracketProbe.TakesItsValue/1"})
        EXPECT_TRUE(run.output.contains(QStringLiteral("=== alone: ") + QLatin1String(value) +
                                        QStringLiteral(" passed, status 0")))
            << value << "\n" << output;
    // The runner names nothing that passed.
    EXPECT_FALSE(run.output.contains(QStringLiteral(": Probe.Passes\n"))) << output;
}

TEST(TestBatches, ABatchPassesOnlyWhenEveryTestEndedWell)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString runner = TempInstallation::SourceDir() + QStringLiteral("/cmake/run-test-batch.sh");
    struct Case {
        const char* filter;
        bool passes;
    };
    for (const Case& c : {Case{"Probe.Passes:Probe.Skips", true}, Case{"Probe.Skips", true},
                          Case{"Probe.ExitsWell", false}, Case{"Probe.Passes:Probe.ExitsWell", false},
                          Case{"Probe.Passes:Probe.NoSuchTest", false}}) {
        const Outcome run = RunProgram(QStringLiteral("bash"), {runner, Probe(), QLatin1String(c.filter)});
        EXPECT_EQ(run.status == 0, c.passes) << c.filter << "\n" << run.output.toStdString();
    }
}

} // namespace test_batches
