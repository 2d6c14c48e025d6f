#include "framework/LastChoices.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/LangString.h"
#include "platform/MessageBox.h"

#include <QDir>

#include <cstdio>

namespace {

constexpr int kNotSavedId = 9160;
constexpr int kProtectedId = 9623;

bool g_ProtectedSaid = false;

}  // namespace

bool SaveLastChoices(QWidget* owner)
{
    const QString path =
        QDir::currentPath() + QStringLiteral("/") + QString::fromLatin1(ConfigPath::LocalEntry);
    SaveRefusal refusal = SaveRefusal::None;
    if (CConfigXml::WriteLocalEntry(path, g_LocalEntry, &refusal))
        return true;
    std::fprintf(stderr, "The last choices were not written to %s\n", qPrintable(path));
    QString text;
    if (refusal == SaveRefusal::Protected) {
        if (g_ProtectedSaid)
            return false;
        g_ProtectedSaid = true;
        text = LoadLangString(kProtectedId).arg(QDir::toNativeSeparators(path));
    } else {
        text = LoadLangString(kNotSavedId);
    }
    MessageBox(owner, text, QStringLiteral("error"), MbButtons::Ok, MbIcon::Warning);
    return false;
}

void ForgetLastChoicesRefusal() { g_ProtectedSaid = false; }
