#pragma once
// What the program did without, said to the technician: pictures not shown (each with its
// reason) or shown without the image data past their rows, and files set aside at start-up.
// Each file is said once in a run, and never from a paint: pages note while they build, and
// the notes are shown together when the page is done.
#include "platform/Pictures.h"

#include <QString>
#include <functional>

class QWidget;

// The page's picture notes not said before in this run.
void NotePictures(const PicturePage& page);
// A message; its text is made when it is said, in the language of that moment.
void NoteMessage(std::function<QString()> text);
// Shows what was noted, in one box; nothing when nothing was.
void SayNotes(QWidget* owner);
// A new run: every file may be said again; notes not yet said are dropped.
void ForgetNotes();
