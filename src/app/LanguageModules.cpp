/*
 * Holds both language modules for the whole run and switches by registering their addresses, one
 * as current and the other as the alternative. Each switch also replaces Qt's translator to match.
 * Loading comes first, then any number of switches, then freeing.
 */
#include "app/LanguageModules.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <memory>

LanguageModule g_ChineseDll;
LanguageModule g_EnglishDll;

namespace {

// Qt's own texts (standard buttons, file dialogs, context menus) in the interface language.
std::unique_ptr<QTranslator> g_QtTranslator;

void UseQtTranslations(bool chinese)
{
    // Removed before it is destroyed, so two translators never stack; a switch to English needs
    // nothing more.
    if (g_QtTranslator) {
        QCoreApplication::removeTranslator(g_QtTranslator.get());
        g_QtTranslator.reset();
    }
    if (!chinese || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        // Reported once per run, though each switch to Chinese tries the load again.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "Qt's Chinese translations not found in %s: its dialogs stay in "
                                 "English\n",
                         qPrintable(folder));
        }
        return;
    }
    // Qt takes no ownership here, so the global must keep the object alive while installed.
    QCoreApplication::installTranslator(translator.get());
    g_QtTranslator = std::move(translator);
}

}  // namespace

void LoadLanguageModules(const QString& language)
{
    g_ChineseDll.Load(QStringLiteral("Chinese"));
    g_EnglishDll.Load(QStringLiteral("English"));
    SelectLanguageModule(language == QLatin1String("English"));
}

void SelectLanguageModule(bool english)
{
    SetResourceModule(english ? &g_EnglishDll : &g_ChineseDll);
    SetOtherLanguageModule(english ? &g_ChineseDll : &g_EnglishDll);
    UseQtTranslations(!english);
}

void FreeLanguageModules()
{
    // Both registrations are cleared before the modules they point to are emptied.
    SetResourceModule(nullptr);
    SetOtherLanguageModule(nullptr);
    UseQtTranslations(false);
    g_ChineseDll = LanguageModule();
    g_EnglishDll = LanguageModule();
}
