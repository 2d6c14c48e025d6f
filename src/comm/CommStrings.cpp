/*
 * Looks up language strings in the module current at each call.
 */
#include "comm/CommStrings.h"

#include "platform/LanguageModule.h"

QString CommString(int id)
{
    const LanguageModule* module = ResourceModule();
    return module ? module->String(id) : QString();
}
