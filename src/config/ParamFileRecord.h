#pragma once
// A parameter file: the model it belongs to and its key/value pairs in page order.
#include <QString>
#include <cstdint>
#include <vector>

struct ParamPair
{
    QString key;
    QString value;
    // The raw the item kept for this text and the conversion it was kept under, so a file
    // gives back what the device held, digits the text leaves out included.
    bool hasRaw = false;
    std::int64_t raw = 0;
    QString conversion{};
};

struct ParamFileRecord
{
    QString modelName;
    std::vector<ParamPair> params;
};
