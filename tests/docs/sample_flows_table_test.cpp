// data/README.md's table of flows names every flow of the sample's flows file, and no other.
#include "support/TempInstallation.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace sample_flows_table {

QByteArray ReadSource(const QString& relative)
{
    QFile file(TempInstallation::SourceDir() + QLatin1Char('/') + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The flow names of the table's first column: "`AutoCali_Lumbo`, `_3`, `_4`" names three, and
// "`AutoCali_Ostra_V`, `_TV`" the line's AutoCali_Ostra_V and AutoCali_Ostra_TV.
QSet<QString> TableFlows(const QString& readme)
{
    QSet<QString> names;
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (const QString& line : readme.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("| `AutoCali_")))
            continue;
        const QString cell = line.section(QLatin1Char('|'), 1, 1);
        QString first;
        for (QRegularExpressionMatchIterator it = quoted.globalMatch(cell); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (name.startsWith(QLatin1Char('_')) && !first.isEmpty())
                names.insert(first.section(QLatin1Char('_'), 0, 1) + name);
            else {
                first = name;
                names.insert(name);
            }
        }
    }
    return names;
}

TEST(SampleFlowsTable, TheReadmeNamesEveryFlowOfTheFlowsFile)
{
    const QString readme = QString::fromUtf8(ReadSource(QStringLiteral("data/README.md")));
    ASSERT_FALSE(readme.isEmpty());
    // GBK, but the flows' names are ASCII: read byte for byte.
    const QString flows = QString::fromLatin1(ReadSource(QStringLiteral("data/ConfigFile/ConfigXML/AutoSetFlowXml.xml")));
    ASSERT_FALSE(flows.isEmpty());
    QSet<QString> inFile;
    static const QRegularExpression flow(QStringLiteral("<Flow name=\"([^\"]+)\""));
    for (QRegularExpressionMatchIterator it = flow.globalMatch(flows); it.hasNext();)
        inFile.insert(it.next().captured(1));
    ASSERT_FALSE(inFile.isEmpty());
    const QSet<QString> inTable = TableFlows(readme);
    for (const QString& name : inFile)
        EXPECT_TRUE(inTable.contains(name)) << "data/README.md does not list " << name.toStdString();
    for (const QString& name : inTable)
        EXPECT_TRUE(inFile.contains(name)) << "data/README.md lists " << name.toStdString()
                                           << ", which the flows file does not hold";
}

}  // namespace sample_flows_table
