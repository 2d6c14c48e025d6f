#pragma once
// One non-modal message box for the remote control's failures: a new failure replaces the
// text of the box already up instead of opening another, so a flood of bad commands never
// piles up boxes or blocks the commands that follow.
#include <QString>

class QWidget;

void ShowNotice(QWidget* owner, const QString& text, const QString& caption);
// The box's text (empty when it is not up) and how often a text was put in it.
QString NoticeText();
int NoticeCount();
void CloseNotice();
