#pragma once
// The two language modules of the run; one of them is the resource module in use.
#include "platform/LanguageModule.h"

extern LanguageModule g_ChineseDll;
extern LanguageModule g_EnglishDll;

// Loads both (from the executable's folder) and makes the one the language names current:
// "English" selects English, anything else Chinese.
// Qt's own dialogs and buttons follow the choice (Qt's translations, when installed).
void LoadLanguageModules(const QString& language);
// Makes English or Chinese the module in use, Qt's translations with it.
void SelectLanguageModule(bool english);
// Drops both; language strings from 3000 up read as empty text afterwards.
void FreeLanguageModules();
