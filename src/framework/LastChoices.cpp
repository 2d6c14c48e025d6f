/*
 * Writes the global last choices to the local entry file in the working folder and turns a refused
 * write into a message box. A plain failure is shown at each attempt; the other refusals share one
 * flag and are shown once, until ForgetLastChoicesRefusal clears it.
 */
#include "framework/LastChoices.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/LangString.h"
#include "framework/SaveText.h"
#include "platform/MessageBox.h"

#include <QDir>

#include <cstdio>

namespace {

constexpr int kNotSavedId = 9160;
constexpr int kProtectedId = 9623;
constexpr int kNotWritableId = 9661;
constexpr int kLinkedId = 9663;
constexpr int kRefusedId = 9788;

bool g_ProtectedSaid = false;

}  // namespace

bool SaveLastChoices(QWidget* owner)
{
    const QString path =
        QDir::currentPath() + QStringLiteral("/") + QString::fromLatin1(ConfigPath::LocalEntry);
    SaveRefusal refusal;
    if (CConfigXml::WriteLocalEntry(path, g_LocalEntry, &refusal))
        return true;
    // Comes before the once-a-run check, so a refusal that opens no box still leaves a trace on
    // stderr.
    std::fprintf(stderr, "The last choices were not written to %s\n", qPrintable(path));
    const QString shown = QDir::toNativeSeparators(path);
    QString text;
    // A write that fails without recording a kind of refusal counts as a plain failure and is
    // explained by its error.
    if (refusal.kind == SaveRefusal::Failed || refusal.kind == SaveRefusal::None) {
        text = LoadLangString(kNotSavedId).arg(shown, SaveFailureReason(refusal.error));
    } else {
        // A file, link or folder kept from this program is a station's choice: said once a run.
        if (g_ProtectedSaid)
            return false;
        // Set before the box opens, so a save made while it is up stays quiet.
        g_ProtectedSaid = true;
        switch (refusal.kind) {
        case SaveRefusal::Protected:
            text = LoadLangString(kProtectedId).arg(shown);
            break;
        case SaveRefusal::NotWritable:
            text = LoadLangString(kNotWritableId).arg(shown);
            break;
        case SaveRefusal::Linked:
            text = LoadLangString(kLinkedId).arg(shown);
            break;
        default:
            text = LoadLangString(kRefusedId).arg(shown, SaveRefusalReason(refusal));
            break;
        }
    }
    MessageBox(owner, text, QStringLiteral("error"), MbButtons::Ok, MbIcon::Warning);
    return false;
}

void ForgetLastChoicesRefusal() { g_ProtectedSaid = false; }
