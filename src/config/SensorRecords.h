#pragma once
// The sensor catalogue (GraduationXml.xml): sensor classes and their sensor types.
#include <QString>
#include <vector>

// One sensor type with its range, error figures and linearisation tables.
struct GraduationEntry
{
    QString unit = QStringLiteral(" ");
    QString type;
    int inputTypeCode = 0;
    QString strDisplay = QStringLiteral(" ");
    float max = 0;
    float min = 0;
    float rangeMin = 0;
    double absoluteError = 0;
    double relativeError = 0;
    double cJCError = 0;
    double interCoef = 0;
    std::vector<int> table;
    std::vector<int> invTable;
    std::vector<int> cjcTable;
};

// One sensor class (RTD, TC, ...): the input pages pick the class whose proType equals the
// line's input type.
struct GraduationGroup
{
    QString proType;
    int proTypeCode = 0;
    std::vector<GraduationEntry> entries;
};
