#pragma once
// What the technician is told about a save the system would not take.
#include <QString>

struct SaveRefusal;

// Why the system refused a save, in the current language: a full disk or quota, a read-only
// file system and no permission in the program's own words, any other error in the system's.
QString SaveFailureReason(int error);
// "<first words> <file>: <reason>." in the current language.
QString SaveFailureText(const QString& firstWords, const QString& path, int error);
// Why a save the program refused, or the system would not take, was not made, in the current
// language: the entry, link, attribute or folder that stopped it. Refusals with texts of their
// own (a protected file, another user's, one with hard links) get the system's words for none.
QString SaveRefusalReason(const SaveRefusal& refusal);
// "<first words> <file>: <reason>." for any refusal or failure.
QString SaveFailureText(const QString& firstWords, const QString& path, const SaveRefusal& refusal);
