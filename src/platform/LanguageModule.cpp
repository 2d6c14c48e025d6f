/*
 * Parses an XML string table into a hash by id, and holds two process-wide pointers to the tables
 * in use. Load checks the name, then the file under size and node limits, then the elements one by
 * one; each refusal returns through Fail, which prints the reason. The strings gather in a local
 * hash that reaches the module only once the last element has passed. The pointers are atomic, but
 * the tables behind them have no lock, so a module is to be loaded before it is registered and
 * must outlive its registration.
 */
#include "platform/LanguageModule.h"
#include "platform/QuotedText.h"
#include "platform/XmlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <tinyxml.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<const LanguageModule*> g_resourceModule{nullptr};
std::atomic<const LanguageModule*> g_otherModule{nullptr};

bool Fail(const QString& path, const QString& reason)
{
    std::fprintf(stderr, "Language module %s not loaded: %s\n", qPrintable(path),
                 qPrintable(reason));
    return false;
}

// Entries write a line break as "\n", as string tables of resource files do (the XML reader
// folds real line breaks into spaces).
QString Unescape(const char* utf8)
{
    QString text = QString::fromUtf8(utf8 ? utf8 : "");
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

// Writes *id only on success. Spaces around the number are dropped, so " 12 " gives 12; "0", "-3",
// "12a" and a number too large for int are refused.
bool ParseId(const char* attribute, int* id)
{
    if (!attribute)
        return false;
    bool ok = false;
    const int value = QString::fromLatin1(attribute).trimmed().toInt(&ok, 10);
    if (!ok || value <= 0)
        return false;
    *id = value;
    return true;
}

}  // namespace

bool LanguageModule::Load(const QString& name, const QString& folder)
{
    // Reset before the first check, so a failed reload drops the old strings too, while Name()
    // already gives the new name.
    m_name = name;
    m_loaded = false;
    m_strings.clear();

    // The name picks a table beside the program; it never names a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')))
        return Fail(name, QStringLiteral("not a module name"));
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString path = QDir(dir).filePath(name + QStringLiteral(".xml"));
    TiXmlDocument doc;
    xmltext::ParseOptions options;
    options.encoding = TIXML_ENCODING_UTF8;
    options.maxBytes = kMaxTableBytes;
    options.maxNodes = kMaxTableNodes;
    const xmltext::Refusal refusal = xmltext::Load(path, doc, options);
    // Only a parse error leaves its description and row in doc; the other refusals are worded by
    // Describe.
    if (refusal == xmltext::Refusal::Malformed) {
        return Fail(path, QStringLiteral("%1 (line %2)")
                              .arg(QString::fromUtf8(doc.ErrorDesc()))
                              .arg(doc.ErrorRow()));
    }
    if (refusal != xmltext::Refusal::None)
        return Fail(path, QString::fromLatin1(xmltext::Describe(refusal)));
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "StringTable")
        return Fail(path, QStringLiteral("the root element is not StringTable"));

    QHash<int, QString> strings;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Checked before the insert: a table of exactly kMaxStrings loads, and one more element
        // refuses it.
        if (strings.size() >= kMaxStrings)
            return Fail(path, QStringLiteral("more than %1 strings").arg(kMaxStrings));
        if (std::string(e->Value()) != "String")
            return Fail(path, QStringLiteral("unexpected element <%1> (line %2)")
                                  .arg(QuotedText(QString::fromUtf8(e->Value())))
                                  .arg(e->Row()));
        int id = 0;
        if (!ParseId(e->Attribute("id"), &id))
            return Fail(path, QStringLiteral("a String without a valid id (line %1)").arg(e->Row()));
        // QHash::insert would silently replace the earlier text.
        if (strings.contains(id))
            return Fail(path, QStringLiteral("id %1 appears twice (line %2)").arg(id).arg(e->Row()));
        strings.insert(id, Unescape(e->GetText()));
    }
    m_strings = std::move(strings);
    m_loaded = true;
    return true;
}

void SetResourceModule(const LanguageModule* module)
{
    // Keeps the address, not a copy; null unregisters the module.
    g_resourceModule.store(module);
}

const LanguageModule* ResourceModule()
{
    return g_resourceModule.load();
}

void SetOtherLanguageModule(const LanguageModule* module)
{
    g_otherModule.store(module);
}

const LanguageModule* OtherLanguageModule()
{
    return g_otherModule.load();
}
