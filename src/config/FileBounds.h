#pragma once
// What each kind of configuration file may hold. The caps are wide of the sample installation
// and of a 1,000-model catalogue, and tight enough that the worst file inside them (empty
// records, long values, many attributes, deep nesting) is read, applied and shown within about
// a second and 256 MB (the catalogue three seconds and 512 MB): see bench_crafted_files and
// docs/architecture.md for the figures.
#include "platform/XmlText.h"

#include <QString>
#include <functional>

// The records a reader builds, each kind bounded on its own.
enum class RecordKind
{
    Series,
    Models,
    Versions,
    Sensors,
    Flows,
    Steps,
    Texts,
    Pictures,
    Parameters,
    Entries,  // tab flags, serial profiles and buttons of the frame file
};

struct FileBounds
{
    long long maxBytes = xmltext::MaxBytes;
    long long maxNodes = xmltext::MaxNodes;
    // Records of each kind; a kind the file does not build is left at 0 (not checked).
    long long series = 0;
    long long models = 0;
    long long versions = 0;
    long long sensors = 0;
    long long flows = 0;
    long long steps = 0;
    long long texts = 0;
    long long pictures = 0;
    long long parameters = 0;
    long long entries = 0;
    // Characters of one shown text (names in the model lists, texts of the splash and About
    // pages): a single long line costs its list or label far more than its bytes cost the
    // reader. 0: not checked.
    long long valueChars = 0;

    long long Of(RecordKind kind) const;
};

namespace filebounds {
// ModelXml.xml: the sample has 1,000 elements, a 1,000-model catalogue about 158,000.
extern const FileBounds Catalogue;
extern const FileBounds Frame;
extern const FileBounds LocalEntry;
// GraduationXml.xml: the sample is 226 KB with about 17,000 elements.
extern const FileBounds Sensors;
// AutoSetFlowXml.xml: the sample is 115 KB with 388 steps.
extern const FileBounds Flows;
// SplashXml.xml and the About pages: the samples are 3 KB.
extern const FileBounds TextPage;
// Parameter files and the default sets: a model has at most a few hundred parameters.
extern const FileBounds ParamFile;
}  // namespace filebounds

// Why a reader refused a file; None when it was read, or failed for its content.
struct FileRefusal
{
    enum class What
    {
        None,
        Text,     // the text as XML: see refusal
        Records,  // more records of kind than limit
        Value,    // a shown text longer than limit characters
        Line,     // a version of a device line the program does not know: named
    };
    What what = What::None;
    xmltext::Refusal refusal = xmltext::Refusal::None;
    RecordKind kind = RecordKind::Series;
    long long limit = 0;  // the bound broken (bytes, depth, attributes, nodes or records)
    QString named;        // Line: the model, its version and the line's key

    bool IsSet() const { return what != What::None; }
    // A bound broken, rather than text that is not XML.
    bool IsBound() const;
    static FileRefusal Text(xmltext::Refusal refusal, long long limit);
    static FileRefusal Records(RecordKind kind, long long limit);
    static FileRefusal Value(long long limit);
    static FileRefusal UnknownLine(const QString& model, const QString& version, const QString& line);
};

// One sentence that says why: "It holds more than 16000 versions." Empty when nothing is to be
// said (read, missing, or refused for its content). texts gives the language string of an id.
QString FileRefusalReason(const FileRefusal& why, const std::function<QString(int)>& texts);

// The texts of FileRefusalReason for when no language module is loaded.
QString BuiltInRefusalText(int id, bool english);
