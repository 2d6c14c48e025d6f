#include "platform/XmlText.h"

#include "platform/Files.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <tinyxml.h>

namespace xmltext {

namespace {

// In its UTF-8 mode TinyXML steps over a whole sequence when it meets a lead byte, so a lead
// byte just before the end makes it jump the terminating NUL. Spare NULs stop it.
constexpr std::size_t kSpareNuls = 8;

}  // namespace

const char* Describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return "no error";
    case Refusal::Missing:
        return "no such file";
    case Refusal::NotRegular:
        return "not a regular file";
    case Refusal::Empty:
        return "empty";
    case Refusal::TooLarge:
        return "larger than its byte cap";
    case Refusal::NulByte:
        return "holds a NUL byte";
    case Refusal::TooDeep:
        return "nested deeper than 256 elements";
    case Refusal::TooManyAttributes:
        return "an element with more than 256 attributes";
    case Refusal::TooManyNodes:
        return "more XML nodes than allowed";
    case Refusal::Malformed:
        return "not well-formed";
    }
    return "unknown";
}

namespace {

// TinyXML's own readers of names, white space and fixed strings, so the scan reads the text
// exactly as the parser will.
struct Reader : TiXmlBase
{
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

bool At(const char* p, const char* tag, bool ignoreCase, TiXmlEncoding encoding)
{
    return *p && Reader::StringEqual(p, tag, ignoreCase, encoding);
}

// The "=" of one attribute outside quotes: its own, and any inside an unquoted value.
int EqualSigns(const char* from, const char* to)
{
    const char* sign = std::find(from, to, '=');
    if (sign == to)
        return 0;
    const char* value = sign + 1;
    while (value < to && (*value == ' ' || (*value >= '\t' && *value <= '\r')))
        ++value;
    if (value < to && (*value == '"' || *value == '\''))
        return 1;
    return 1 + int(std::count(value, to, '='));
}

}  // namespace

Shape MeasureShape(const char* p, int encodingOption, const Shape& stopAbove)
{
    // TinyXML recurses once per nested element and compares each attribute with all earlier
    // ones of its element. This walks the text the way its parser does, without recursion: the
    // node kinds are told apart as it does and each leaf (text, comment, declaration, unknown
    // node, attribute) is read by TinyXML itself, so no crafted text can end a node earlier
    // here than there. Where TinyXML stops at an error the walk stops too: nothing after it
    // is parsed.
    Shape shape;
    auto encoding = static_cast<TiXmlEncoding>(encodingOption);
    if (encoding == TIXML_ENCODING_UNKNOWN && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
        encoding = TIXML_ENCODING_UTF8;
    int depth = 0;
    while (p && *p && shape.nodes <= stopAbove.nodes) {
        const char* withSpace = p;
        p = Reader::SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            break;
        if (*p != '<') {
            if (depth == 0)
                break;  // the document ends at text outside its elements
            TiXmlText text("");
            p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withSpace, nullptr, encoding);
            ++shape.nodes;
            continue;
        }
        if (depth > 0 && At(p, "</", false, encoding)) {
            // A wrong end tag is TinyXML's error: it parses nothing after it.
            // A scan of our own: under the sanitizers' strict string checks strchr measures the
            // whole rest of the document at every end tag.
            while (*p && *p != '>')
                ++p;
            p = *p ? p + 1 : nullptr;
            --depth;
            continue;
        }
        ++shape.nodes;  // whatever starts here
        if (At(p, "<?xml", true, encoding)) {
            TiXmlDeclaration declaration;
            p = declaration.Parse(p, nullptr, encoding);
            if (depth == 0 && encoding == TIXML_ENCODING_UNKNOWN) {
                const char* name = declaration.Encoding();
                encoding = !*name || At(name, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                                   At(name, "UTF8", true, TIXML_ENCODING_UNKNOWN)
                               ? TIXML_ENCODING_UTF8
                               : TIXML_ENCODING_LEGACY;
            }
        } else if (At(p, "<!--", false, encoding)) {
            TiXmlComment comment;
            p = comment.Parse(p, nullptr, encoding);
        } else if (At(p, "<![CDATA[", false, encoding)) {
            TiXmlText text("");
            text.SetCDATA(true);
            p = text.Parse(p, nullptr, encoding);
        } else if (At(p, "<!", false, encoding) ||
                   !(Reader::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')) {
            // Whatever cannot start an element is an unknown node up to its first ">".
            TiXmlUnknown unknown;
            p = unknown.Parse(p, nullptr, encoding);
        } else {
            std::string name;
            p = Reader::ReadName(Reader::SkipWhiteSpace(p + 1, encoding), &name, encoding);
            int signs = 0;
            while (p && *p) {
                p = Reader::SkipWhiteSpace(p, encoding);
                if (!p || !*p)
                    break;
                if (*p == '/') {
                    p = p[1] == '>' ? p + 2 : nullptr;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    if (++depth > shape.depth)
                        shape.depth = depth;
                    break;
                }
                TiXmlAttribute attribute;
                const char* from = p;
                p = attribute.Parse(p, nullptr, encoding);
                if (!p || !*p)
                    break;
                ++shape.nodes;
                signs += EqualSigns(from, p);
                if (signs > shape.attributes)
                    shape.attributes = signs;
                if (shape.attributes > stopAbove.attributes)
                    return shape;
            }
            if (shape.depth > stopAbove.depth)
                return shape;
        }
    }
    return shape;
}

Refusal ReadFile(const QString& path, std::string& bytes, long long maxBytes)
{
    bytes.clear();
    int fd = -1;
    long long size = 0;
    const FileKind kind = OpenRegularFile(path, &fd, &size);
    if (kind != FileKind::Regular)
        return kind == FileKind::NotRegular ? Refusal::NotRegular : Refusal::Missing;
    Refusal result = Refusal::None;
    if (size <= 0)
        result = Refusal::Empty;
    else if (size > std::min(maxBytes, MaxBytes))
        result = Refusal::TooLarge;
    if (result == Refusal::None) {
        // Room for the spare NULs: appending them would otherwise copy the whole text.
        bytes.reserve(static_cast<std::size_t>(size) + kSpareNuls);
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (done != bytes.size())
            result = Refusal::Missing;
    }
    ::close(fd);
    if (result != Refusal::None)
        bytes.clear();
    return result;
}

Refusal Parse(std::string text, TiXmlDocument& document, const ParseOptions& options)
{
    document.Clear();
    if (!options.refuseNul) {
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
    }
    if (text.empty())
        return Refusal::Empty;
    if (static_cast<long long>(text.size()) > std::min(options.maxBytes, MaxBytes))
        return Refusal::TooLarge;
    if (text.find('\0') != std::string::npos)
        return Refusal::NulByte;
    if (options.normaliseLineEnds) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                text[out++] = '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                text[out++] = text[i];
            }
        }
        text.resize(out);
    }
    text.append(kSpareNuls, '\0');
    const Shape shape =
        MeasureShape(text.c_str(), options.encoding, {MaxDepth, MaxAttributes, options.maxNodes});
    if (shape.depth > MaxDepth)
        return Refusal::TooDeep;
    if (shape.attributes > MaxAttributes)
        return Refusal::TooManyAttributes;
    if (shape.nodes > options.maxNodes)
        return Refusal::TooManyNodes;
    document.Parse(text.c_str(), nullptr, static_cast<TiXmlEncoding>(options.encoding));
    return document.Error() ? Refusal::Malformed : Refusal::None;
}

Refusal Load(const QString& path, TiXmlDocument& document, const ParseOptions& options)
{
    document.Clear();
    std::string bytes;
    const Refusal read = ReadFile(path, bytes, options.maxBytes);
    if (read != Refusal::None)
        return read;
    return Parse(std::move(bytes), document, options);
}

}  // namespace xmltext
