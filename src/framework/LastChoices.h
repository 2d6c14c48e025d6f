#pragma once
// The last choices (series, model, ports, language) written back to LocalEntry.xml.
class QWidget;

// Writes g_LocalEntry to LocalEntry.xml in the working folder; when that fails the previous
// file stays and a box names it and says why. A file kept from any save (its owner or the
// running user may not write it, or it has other hard links) is a station's choice: that
// is said once a run. False when the file was not written.
bool SaveLastChoices(QWidget* owner);
// A new run: a write-protected file is said again.
void ForgetLastChoicesRefusal();
