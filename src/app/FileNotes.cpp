/*
 * Queues messages while pages build and shows them later in one box. Pictures pass a once-per-run
 * check by path before they join the queue; other messages join it directly. The queue holds
 * functions, not text, so each line is worded only when SayNotes runs. Both the queue and the set
 * of paths are shared by the whole process and take no lock.
 */
#include "app/FileNotes.h"

#include "framework/LangString.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <vector>

namespace {

std::vector<std::function<QString()>> g_pending;
QSet<QString> g_said;  // pictures by canonical path

// Gives an empty string for a reason that needs no message; SayNotes leaves such a line out.
QString PictureLine(const PictureNote& note)
{
    const QString file = QDir::toNativeSeparators(note.path);
    switch (note.refusal) {
    case PictureRefusal::TooManyPixels:
        return LoadLangString(9601)
            .arg(file)
            .arg(note.size.width())
            .arg(note.size.height())
            .arg(note.limit);
    case PictureRefusal::PageFull: return LoadLangString(9602).arg(file).arg(note.limit);
    case PictureRefusal::TooLarge: return LoadLangString(9603).arg(file).arg(note.limit);
    case PictureRefusal::NotRegular: return LoadLangString(9604).arg(file);
    case PictureRefusal::Empty: return LoadLangString(9620).arg(file);
    case PictureRefusal::Damaged: return LoadLangString(9621).arg(file);
    case PictureRefusal::NotAPicture: return LoadLangString(9640).arg(file);
    case PictureRefusal::NotABitmap: return LoadLangString(9641).arg(file);
    case PictureRefusal::BrokenChecksum: return LoadLangString(9642).arg(file);
    case PictureRefusal::DamagedData: return LoadLangString(9643).arg(file);
    case PictureRefusal::LibraryLimit:
        return LoadLangString(9644)
            .arg(file)
            .arg(note.size.width())
            .arg(note.size.height())
            .arg(note.limit);
    case PictureRefusal::InvalidHeader: return LoadLangString(9645).arg(file);
    case PictureRefusal::SizeDiffers: return LoadLangString(9646).arg(file);
    case PictureRefusal::DataRunsOn: return LoadLangString(9647).arg(file);
    case PictureRefusal::TooManyBlocks: return LoadLangString(9790).arg(file).arg(note.limit);
    case PictureRefusal::PixelDataShort: return LoadLangString(9791).arg(file);
    case PictureRefusal::None:
    case PictureRefusal::Missing: break;
    }
    return QString();
}

}  // namespace

void NotePictures(const PicturePage& page)
{
    for (const PictureNote& note : page.Notes()) {
        const QFileInfo info(note.path);
        QString key = info.canonicalFilePath();
        // The canonical path is empty for a file that does not exist, so the absolute path stands
        // in.
        if (key.isEmpty())
            key = info.absoluteFilePath();
        if (g_said.contains(key))
            continue;
        // Marked when queued, not when shown: a second note on the same file is dropped even if
        // its reason differs.
        g_said.insert(key);
        // Captures the note by value, because the page may be gone by the time the text is made.
        g_pending.push_back([note] { return PictureLine(note); });
    }
}

void NoteMessage(std::function<QString()> text) { g_pending.push_back(std::move(text)); }

void SayNotes(QWidget* owner)
{
    if (g_pending.empty())
        return;
    // Taken first: the box's own loop may let another page note more, for a box of its own.
    const std::vector<std::function<QString()>> pending = std::move(g_pending);
    // Cleared before the box opens; clearing afterwards would lose notes added while it was up.
    g_pending.clear();
    QStringList lines;
    for (const auto& text : pending) {
        const QString line = text();
        if (!line.isEmpty())
            lines << line;
    }
    // When every text came out empty, no box appears, yet those notes are used up.
    if (!lines.isEmpty())
        MessageBox(owner, lines.join(QLatin1Char('\n')), QStringLiteral("Info"), MbButtons::Ok,
                   MbIcon::Warning);
}

void ForgetNotes()
{
    g_pending.clear();
    g_said.clear();
}
