#include "app/LanguageModules.h"

LanguageModule g_ChineseDll;
LanguageModule g_EnglishDll;

void LoadLanguageModules(const QString& language)
{
    g_ChineseDll.Load(QStringLiteral("Chinese"));
    g_EnglishDll.Load(QStringLiteral("English"));
    SetResourceModule(language == QLatin1String("English") ? &g_EnglishDll : &g_ChineseDll);
}

void FreeLanguageModules()
{
    SetResourceModule(nullptr);
    g_ChineseDll = LanguageModule();
    g_EnglishDll = LanguageModule();
}
