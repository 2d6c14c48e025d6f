#pragma once
// A tour of every page the main window shows for a model, built as a start of communication
// builds them but without a device: for the pictures of tools/pagetour and the layout checks of
// the tests.
#include <QString>
#include <functional>

class CTessarinDlg;
class QWidget;

namespace pagetour {

// One page as the technician sees it: its tab selected and, on the configuration tab, the page
// chosen in the tree. shown is the tab's page widget.
struct Stop
{
    QString tab;    // the tab's fixed name ("ConfigDlg")
    QString page;   // the page within the tab (a configuration page's group), else empty
    QWidget* shown = nullptr;
};

// Rebuilds every tab of the started main window for this version of the model, as a
// successful start does, and unlocks the tabs. Nothing is sent: no port is opened.
void BuildModelPages(CTessarinDlg& dlg, int series, int model, int version = 0);

// Shows each page of the present model in tab order and calls visit while it shows.
void VisitPages(CTessarinDlg& dlg, const std::function<void(const Stop&)>& visit);

// Delivers the posted events until the widgets have settled (no timers run).
void SettleLayouts();

// A value as long as a device's readings get.
inline const char* const kSampleValue = "-1234.567";

// Gives the shown page values as an upload would: every empty edit of the page gets the
// sample value (its tree line follows), and on the configuration tab every combo's tree line
// shows the longest entry of its list.
void FillValues(CTessarinDlg& dlg, const Stop& stop);

// A file-name-safe form of a caption.
QString FileNamePart(const QString& text);

}  // namespace pagetour
