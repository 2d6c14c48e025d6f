#include "platform/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <string>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One pair of converters for the whole program. An iconv descriptor keeps state between calls,
// so every use holds the lock (the configuration loader converts on its own thread).
struct CodePage
{
    std::mutex lock;
    std::string name = "CP936";
    iconv_t toAnsi = kNoConverter;
    iconv_t fromAnsi = kNoConverter;

    ~CodePage() { CloseConverters(); }

    void CloseConverters()
    {
        if (toAnsi != kNoConverter)
            iconv_close(toAnsi);
        if (fromAnsi != kNoConverter)
            iconv_close(fromAnsi);
        toAnsi = fromAnsi = kNoConverter;
    }

    // Opens lazily; false only when the current name cannot be opened.
    bool Ready()
    {
        if (toAnsi == kNoConverter)
            toAnsi = iconv_open(name.c_str(), "UTF-8");
        if (fromAnsi == kNoConverter)
            fromAnsi = iconv_open("UTF-8", name.c_str());
        return toAnsi != kNoConverter && fromAnsi != kNoConverter;
    }
};

CodePage& TheCodePage()
{
    static CodePage codePage;
    return codePage;
}

// Length of the UTF-8 sequence that starts with lead (at least 1, so a bad byte is skipped).
std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Runs the whole input through cd. onBadInput is called with the unconvertible input position
// and returns how many input bytes to skip; it may append a replacement to out.
template <typename OnBadInput>
void Convert(iconv_t cd, const char* input, std::size_t inputSize, std::string& out,
             OnBadInput onBadInput)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(out.size() + inputSize * 2 + 4);
    char buffer[1024];
    char* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    for (;;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const bool flushing = inLeft == 0;
        const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                            : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing)
                return;
            continue;  // all input taken; flush the shift state next
        }
        if (error == E2BIG)
            continue;
        if (flushing)
            return;
        // EILSEQ (no mapping or invalid input) or EINVAL (incomplete sequence at the end).
        std::size_t skip = onBadInput(in, inLeft, out);
        if (skip > inLeft)
            skip = inLeft;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace

std::string ToAnsi(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    CodePage& cp = TheCodePage();
    std::lock_guard guard(cp.lock);
    if (!cp.Ready()) {
        // Unreachable with a name SetAnsiCodePage accepted; keep ASCII rather than nothing.
        for (QChar c : text)
            out += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
        return out;
    }
    Convert(cp.toAnsi, utf8.constData(), static_cast<std::size_t>(utf8.size()), out,
            [](const char* in, std::size_t, std::string& o) {
                o += '?';
                return Utf8SequenceLength(static_cast<unsigned char>(*in));
            });
    return out;
}

QString FromAnsi(std::string_view bytes)
{
    std::string utf8;
    {
        CodePage& cp = TheCodePage();
        std::lock_guard guard(cp.lock);
        if (!cp.Ready())
            return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        Convert(cp.fromAnsi, bytes.data(), bytes.size(), utf8,
                [](const char*, std::size_t, std::string& o) {
                    o += "\xEF\xBF\xBD";  // U+FFFD
                    return std::size_t{1};
                });
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool SetAnsiCodePage(const char* iconvName)
{
    if (!iconvName || !*iconvName)
        return false;
    iconv_t to = iconv_open(iconvName, "UTF-8");
    iconv_t from = iconv_open("UTF-8", iconvName);
    if (to == kNoConverter || from == kNoConverter) {
        if (to != kNoConverter)
            iconv_close(to);
        if (from != kNoConverter)
            iconv_close(from);
        return false;
    }
    CodePage& cp = TheCodePage();
    std::lock_guard guard(cp.lock);
    cp.CloseConverters();
    cp.name = iconvName;
    cp.toAnsi = to;
    cp.fromAnsi = from;
    return true;
}
