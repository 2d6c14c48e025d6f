/*
 * Holds the limits for each kind of configuration file, records which limit or rule a file broke,
 * and turns that record into a sentence for the user. A reader takes one of the constant sets,
 * checks the file against it and builds a refusal through one of the static makers.
 * FileRefusalReason later maps the refusal to text ids and fetches the wording through a callback,
 * so the bounds and refusals themselves hold no language. BuiltInRefusalText can stand behind that
 * callback, as it knows the ids used here.
 */
#include "config/FileBounds.h"

namespace {

constexpr long long KiB = 1024;
constexpr long long MiB = 1024 * KiB;

// Record counts and valueChars stay 0, which means unchecked, until the caller sets them. The sets
// below are filled by code run at start-up, so a static initialiser in another source file must
// not rely on them being ready.
FileBounds Make(long long bytes, long long nodes)
{
    FileBounds bounds;
    bounds.maxBytes = bytes;
    bounds.maxNodes = nodes;
    return bounds;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new kind is not handled. The 0 at the
// end is reached only by a value outside the enumeration and reads as "not checked".
long long FileBounds::Of(RecordKind kind) const
{
    switch (kind) {
    case RecordKind::Series: return series;
    case RecordKind::Models: return models;
    case RecordKind::Versions: return versions;
    case RecordKind::Sensors: return sensors;
    case RecordKind::Flows: return flows;
    case RecordKind::Steps: return steps;
    case RecordKind::Texts: return texts;
    case RecordKind::Pictures: return pictures;
    case RecordKind::Parameters: return parameters;
    case RecordKind::Entries: return entries;
    }
    return 0;
}

namespace filebounds {

// Sixteen times the versions of a 1,000-model catalogue, each a record of several kilobytes.
const FileBounds Catalogue = [] {
    FileBounds b = Make(24 * MiB, 1200000);
    b.series = 4000;
    b.models = 16000;
    b.versions = 16000;
    b.valueChars = 256;
    return b;
}();

const FileBounds Frame = [] {
    FileBounds b = Make(1 * MiB, 20000);
    b.entries = 1000;
    return b;
}();

// Bounded by bytes and nodes alone: Of gives 0 for every kind of record here.
const FileBounds LocalEntry = Make(64 * KiB, 2000);

const FileBounds Sensors = [] {
    FileBounds b = Make(4 * MiB, 200000);
    b.sensors = 2000;
    return b;
}();

const FileBounds Flows = [] {
    FileBounds b = Make(4 * MiB, 100000);
    b.flows = 1000;
    // The total over the whole file, not per flow: a file with the full 1,000 flows can average 10
    // steps each.
    b.steps = 10000;
    return b;
}();

const FileBounds TextPage = [] {
    FileBounds b = Make(1 * MiB, 20000);
    b.texts = 256;
    b.pictures = 64;
    b.valueChars = 4096;
    return b;
}();

const FileBounds ParamFile = [] {
    FileBounds b = Make(1 * MiB, 20000);
    b.parameters = 4000;
    return b;
}();

}  // namespace filebounds

// The limit carries meaning only for the four reasons that IsBound accepts; the sentences for the
// others do not show it.
FileRefusal FileRefusal::Text(xmltext::Refusal refusal, long long limit)
{
    FileRefusal why;
    why.what = What::Text;
    why.refusal = refusal;
    why.limit = limit;
    return why;
}

FileRefusal FileRefusal::Records(RecordKind kind, long long limit)
{
    FileRefusal why;
    why.what = What::Records;
    why.kind = kind;
    why.limit = limit;
    return why;
}

FileRefusal FileRefusal::Value(long long limit)
{
    FileRefusal why;
    why.what = What::Value;
    why.limit = limit;
    return why;
}

FileRefusal FileRefusal::UnknownLine(const QString& model, const QString& version, const QString& line)
{
    FileRefusal why;
    why.what = What::Line;
    // The three-argument arg replaces all places in one pass, so a "%1" inside a model name is not
    // filled in by the version. An empty line key is shown as a pair of quotes: model "A", version
    // "B" and no key give A B ("").
    why.named = QStringLiteral("%1 %2 (%3)").arg(model, version, line.isEmpty() ? QStringLiteral("\"\"") : line);
    return why;
}

// An unknown device line is not a bound, nor is a text refused as empty, malformed, missing or not
// a regular file.
bool FileRefusal::IsBound() const
{
    return what == What::Records || what == What::Value ||
           (what == What::Text &&
            (refusal == xmltext::Refusal::TooLarge || refusal == xmltext::Refusal::TooDeep ||
             refusal == xmltext::Refusal::TooManyAttributes ||
             refusal == xmltext::Refusal::TooManyNodes));
}

namespace {

// The ids are those of the nouns put into sentence 9565, so each must exist in every text source
// used with FileRefusalReason.
int RecordNameId(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Series: return 9566;
    case RecordKind::Models: return 9567;
    case RecordKind::Versions: return 9568;
    case RecordKind::Sensors: return 9569;
    case RecordKind::Flows: return 9570;
    case RecordKind::Steps: return 9571;
    case RecordKind::Texts: return 9572;
    case RecordKind::Pictures: return 9573;
    case RecordKind::Parameters: return 9574;
    case RecordKind::Entries: return 9575;
    }
    return 9575;
}

}  // namespace

QString FileRefusalReason(const FileRefusal& why, const std::function<QString(int)>& texts)
{
    const QString limit = QString::number(why.limit);
    // Both values go in by number, as languages order them differently: the Chinese sentence has
    // %2 before %1. For 10000 and Steps the English one becomes "It holds more than 10000 steps."
    if (why.what == FileRefusal::What::Records)
        return texts(9565).arg(limit, texts(RecordNameId(why.kind)));
    if (why.what == FileRefusal::What::Value)
        return texts(9579).arg(limit);
    if (why.what == FileRefusal::What::Line)
        return texts(9587).arg(why.named);
    // A refusal that was never set ends here with an empty string; below, only the reasons of the
    // XML text remain.
    if (why.what != FileRefusal::What::Text)
        return QString();
    switch (why.refusal) {
    case xmltext::Refusal::TooLarge: return texts(9561).arg(limit);
    case xmltext::Refusal::TooDeep: return texts(9562).arg(limit);
    case xmltext::Refusal::TooManyAttributes: return texts(9563).arg(limit);
    case xmltext::Refusal::TooManyNodes: return texts(9564).arg(limit);
    case xmltext::Refusal::Empty: return texts(9576);
    case xmltext::Refusal::NulByte:
    case xmltext::Refusal::Malformed: return texts(9577);
    case xmltext::Refusal::NotRegular: return texts(9600);
    // A missing file gets no sentence, so a caller must treat an empty result as nothing to say
    // rather than as success.
    case xmltext::Refusal::None:
    case xmltext::Refusal::Missing: break;
    }
    return QString();
}

QString BuiltInRefusalText(int id, bool english)
{
    struct Text
    {
        int id;
        const char* english;
        const char* chinese;
    };
    // The number and meaning of the placeholders must match the arg calls in FileRefusalReason.
    // The Chinese literals must reach the program as UTF-8 bytes, since fromUtf8 decodes them.
    static const Text texts[] = {
        {9561, "It is larger than %1 bytes.", "文件大于 %1 字节。"},
        {9562, "It is nested deeper than %1 elements.", "文件嵌套深于 %1 层。"},
        {9563, "An element in it has more than %1 attributes.", "文件中有元素的属性多于 %1 个。"},
        {9564, "It holds more than %1 XML nodes.", "文件的 XML 节点多于 %1 个。"},
        {9565, "It holds more than %1 %2.", "文件中的%2多于 %1 个。"},
        {9566, "series", "系列"},
        {9567, "models", "型号"},
        {9568, "versions", "版本"},
        {9569, "sensors", "传感器"},
        {9570, "flows", "流程"},
        {9571, "steps", "步骤"},
        {9572, "texts", "文字"},
        {9573, "pictures", "图片"},
        {9574, "parameters", "参数"},
        {9575, "entries", "条目"},
        {9576, "It is empty.", "文件为空。"},
        {9577, "It is not well-formed XML.", "文件不是格式正确的 XML。"},
        {9579, "A text in it is longer than %1 characters.", "文件中有文字长于 %1 个字符。"},
        {9587, "It holds a model of a device line the program does not know: %1.", "文件中有本程序不认识的设备类型的型号：%1。"},
        // Files that are not what they seem.
        {9600, "It is not a regular file.", "它不是普通文件。"},
    };
    for (const Text& t : texts) {
        if (t.id == id)
            return QString::fromUtf8(english ? t.english : t.chinese);
    }
    // An id not in the table gives a null string.
    return QString();
}
