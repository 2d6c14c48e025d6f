#pragma once
// The one way XML text reaches TinyXML: configuration files, parameter files, language tables
// and remote-control messages. Bounds the size, the nesting and the attributes of an element,
// and hands the parser a buffer it cannot run off.
#include <QString>
#include <string>

class TiXmlDocument;

namespace xmltext {

inline constexpr long long MaxBytes = 64LL * 1024 * 1024;
inline constexpr int MaxDepth = 256;
inline constexpr int MaxAttributes = 256;  // TinyXML's time grows with their square
// TinyXML's time and memory grow with its nodes. Each configuration file kind has tighter
// bounds of its own (config/FileBounds.h).
inline constexpr long long MaxNodes = 400000;

enum class Refusal
{
    None,
    Missing,   // no such file, or unreadable
    NotRegular,  // a folder, a FIFO, a device: refused before anything would wait on it
    Empty,
    TooLarge,  // more than the byte cap
    NulByte,   // TinyXML would stop there and take a truncated text for a whole one
    TooDeep,   // nested deeper than MaxDepth
    TooManyAttributes,  // an element with more than MaxAttributes
    TooManyNodes,  // more nodes than ParseOptions::maxNodes
    Malformed, // TinyXML's error
};

// What a refusal means, for messages on standard error.
const char* Describe(Refusal refusal);

struct Shape
{
    int depth = 0;       // the deepest element
    int attributes = 0;  // the most "=" outside quotes in one start tag
    long long nodes = 0;  // elements, texts, comments, declarations, unknown nodes, attributes
};

// The shape of the text as TinyXML will parse it with the given TiXmlEncoding, up to where it
// would stop; the count ends once a figure passes the one in stopAbove. The text must end in
// spare NULs (see Parse).
Shape MeasureShape(const char* text, int encoding, const Shape& stopAbove);

// Reads a regular file of at most maxBytes; nothing else is opened (OpenRegularFile).
Refusal ReadFile(const QString& path, std::string& bytes, long long maxBytes = MaxBytes);

struct ParseOptions
{
    int encoding = 0;             // TiXmlEncoding
    bool normaliseLineEnds = true;  // "\r\n" and "\r" read as "\n", as TinyXML's file loader does
    bool refuseNul = true;        // else the text ends at its first NUL
    long long maxNodes = MaxNodes;
    long long maxBytes = MaxBytes;  // at most MaxBytes
};

// Checks the text and parses it. Malformed when TinyXML reports an error (the document then
// holds what was parsed before it, and the error).
Refusal Parse(std::string text, TiXmlDocument& document, const ParseOptions& options);

// ReadFile, then Parse.
Refusal Load(const QString& path, TiXmlDocument& document, const ParseOptions& options);

}  // namespace xmltext
