#include "platform/XmlText.h"

#include <QFile>
#include <cstdio>
#include <sys/stat.h>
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
    case Refusal::Empty:
        return "empty";
    case Refusal::TooLarge:
        return "larger than 64 MiB";
    case Refusal::NulByte:
        return "holds a NUL byte";
    case Refusal::TooDeep:
        return "nested deeper than 256 elements";
    case Refusal::Malformed:
        return "not well-formed";
    }
    return "unknown";
}

bool NestingWithin(std::string_view s, int limit)
{
    int depth = 0;
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t at = s.find(end, from);
        return at == std::string_view::npos ? n : at + end.size();
    };
    while ((i = s.find('<', i)) != std::string_view::npos) {
        if (s.substr(i, 4) == "<!--") {
            i = skipPast(i + 4, "-->");
        } else if (s.substr(i, 9) == "<![CDATA[") {
            i = skipPast(i + 9, "]]>");
        } else if (i + 1 < n && (s[i + 1] == '?' || s[i + 1] == '!')) {
            i = skipPast(i + 2, ">");
        } else if (i + 1 < n && s[i + 1] == '/') {
            // A stray end tag must not buy extra levels for the elements after it.
            if (depth > 0)
                --depth;
            i = skipPast(i + 2, ">");
        } else {
            std::size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = s[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= n)
                return true;  // truncated: the parser reports it
            if (s[j - 1] != '/' && ++depth > limit)
                return false;
            i = j + 1;
        }
    }
    return true;
}

Refusal ReadFile(const QString& path, std::string& bytes)
{
    bytes.clear();
    const QByteArray native = QFile::encodeName(path);
    FILE* file = std::fopen(native.constData(), "rb");
    if (!file)
        return Refusal::Missing;
    struct stat info
    {
    };
    Refusal result = Refusal::None;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        result = Refusal::Missing;
    else if (info.st_size <= 0)
        result = Refusal::Empty;
    else if (info.st_size > MaxBytes)
        result = Refusal::TooLarge;
    if (result == Refusal::None) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            result = Refusal::Missing;
    }
    std::fclose(file);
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
    if (static_cast<long long>(text.size()) > MaxBytes)
        return Refusal::TooLarge;
    if (text.find('\0') != std::string::npos)
        return Refusal::NulByte;
    if (!NestingWithin(text, MaxDepth))
        return Refusal::TooDeep;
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
    document.Parse(text.c_str(), nullptr, static_cast<TiXmlEncoding>(options.encoding));
    return document.Error() ? Refusal::Malformed : Refusal::None;
}

Refusal Load(const QString& path, TiXmlDocument& document, const ParseOptions& options)
{
    document.Clear();
    std::string bytes;
    const Refusal read = ReadFile(path, bytes);
    if (read != Refusal::None)
        return read;
    return Parse(std::move(bytes), document, options);
}

}  // namespace xmltext
