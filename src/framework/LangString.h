#pragma once
// Captions and messages by string id, from the language module in use.
#include <QString>
#include <QStringList>
#include <initializer_list>

// The string with this id from the current language module; empty when the module lacks it.
// Without a module, ids from 3000 up are empty; the few lower ids are the program's own
// (they can be needed before any module is loaded) and fall back to built-in texts.
QString LoadLangString(int id);
// The strings with these ids in the other interface language; empty when that module lacks one.
QStringList LoadOtherLangStrings(std::initializer_list<int> ids);
