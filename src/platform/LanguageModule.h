#pragma once
// Language modules: string tables by id (res/lang/<name>.xml, UTF-8) beside the executable.
#include <QHash>
#include <QString>

class LanguageModule
{
public:
    // Loads "<folder>/<name>.xml" (folder default: the executable's folder). False, with the
    // reason on standard error, when the table cannot be read; the module is then empty.
    bool Load(const QString& name, const QString& folder = QString());
    bool IsLoaded() const { return m_loaded; }
    QString Name() const { return m_name; }
    // Empty text for an unknown id.
    QString String(int id) const { return m_strings.value(id); }
    QList<int> Ids() const { return m_strings.keys(); }

    // A table holds about 700 strings in 40 KB: thirty times that is refused.
    static constexpr long long kMaxTableBytes = 2 * 1024 * 1024;
    static constexpr long long kMaxTableNodes = 100000;
    static constexpr int kMaxStrings = 20000;

private:
    QString m_name;
    bool m_loaded = false;
    QHash<int, QString> m_strings;
};

// The module in use (may be null or unloaded: every id then reads as empty text).
void SetResourceModule(const LanguageModule* module);
const LanguageModule* ResourceModule();
// The module of the other interface language (files saved in it are read too).
void SetOtherLanguageModule(const LanguageModule* module);
const LanguageModule* OtherLanguageModule();
