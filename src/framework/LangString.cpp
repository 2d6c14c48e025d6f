/*
 * Looks texts up by id in a language module and settles what a caller gets when the module or a
 * text is missing.
 */
#include "framework/LangString.h"

#include "platform/LanguageModule.h"

namespace {

// The program's own strings, for when no module answers for them.
QString BuiltInString(int id)
{
    switch (id) {
    case 103:
        return QStringLiteral("网络套接字初始化失败，程序将退出。");
    default:
        return QString();
    }
}

}  // namespace

QString LoadLangString(int id)
{
    const LanguageModule* module = ResourceModule();
    if (module && module->IsLoaded()) {
        const QString text = module->String(id);
        // An empty text for an id below 3000, such as 103, goes on to the built-in table.
        if (!text.isEmpty() || id >= 3000)
            return text;
    }
    return id < 3000 ? BuiltInString(id) : QString();
}

QStringList LoadOtherLangStrings(std::initializer_list<int> ids)
{
    const LanguageModule* module = OtherLanguageModule();
    QStringList texts;
    for (int id : ids) {
        const QString text = module && module->IsLoaded() ? module->String(id) : QString();
        // One missing text empties the list, so a filled list matches the ids by position.
        if (text.isEmpty())
            return {};
        texts << text;
    }
    return texts;
}
