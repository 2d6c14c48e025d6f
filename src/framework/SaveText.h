#pragma once
// What the technician is told about a save the system would not take.
#include <QString>

// Why the system refused a save, in the current language: a full disk or quota, a read-only
// file system and no permission in the program's own words, any other error in the system's.
QString SaveFailureReason(int error);
// "<first words> <file>: <reason>." in the current language.
QString SaveFailureText(const QString& firstWords, const QString& path, int error);
