#pragma once
// Texts and bounds several tests compare with.
#include "platform/LanguageModule.h"

#include <QChar>
#include <QString>

inline const QString kCelsius = QString(QChar(0x2103));
inline const QString kOhm = QString(QChar(0x03A9));

// Bound of a wait that only a hang reaches; never reached when things work.
inline constexpr int kGenerousMs = 20000;

// The English language module, loaded once.
inline const LanguageModule& English()
{
    static LanguageModule module;
    if (!module.IsLoaded())
        module.Load(QStringLiteral("English"));
    return module;
}

inline QString S(int id)
{
    return English().String(id);
}
