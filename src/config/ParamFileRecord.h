#pragma once
// A parameter file: the model it belongs to and its key/value pairs in page order.
#include <QString>
#include <vector>

struct ParamPair
{
    QString key;
    QString value;
};

struct ParamFileRecord
{
    QString modelName;
    std::vector<ParamPair> params;
};
