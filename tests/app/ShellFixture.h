#pragma once
// A temporary copy of the sample installation with the main window started on it.
#include "app/TessarinDlg.h"
#include "tabs/ConfigDlg.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstallation.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

class CSetObjProcess;
class PseudoTerminal;
class QComboBox;
class QLineEdit;

class ShellFixture
{
public:
    // Copies the sample's configuration files; the release of FrameXml is replaced.
    explicit ShellFixture(const QString& release = QStringLiteral("User"));
    ~ShellFixture();

    // Builds the main window and runs its start-up; false when the start-up failed.
    bool Start();
    // A bare line: the terminal linked as the device's port, the window started and shown, and
    // the device channel open on it (9600 8N1) with nothing pending. Any byte the program then
    // sends, of any framing, waits there.
    bool StartOnBareLine(PseudoTerminal& line);
    CTessarinDlg& Dlg() { return *m_Dlg; }
    // Before Start: the last choices name this interface language ("English", "Chinese").
    void UseLanguage(const std::string& language);

    // Selects the first model whose first version has this identity-check key; false when the
    // catalogue has none. optional: the chip text a matching version must have.
    bool SelectModelByFeature(const QString& key, const QString& chip = QString());
    // Selects the port's entry in the port list ("COMn", or marked as in use); false when it is
    // not listed.
    bool SelectPort(int com);
    // The technician's clicks on the shown window: the tab of this page (false when it has
    // none or it did not come up), and the start button of the first tab.
    bool ClickTabOf(QWidget* page);
    void ClickStartButton();

    TempInstallation installation;
    MessageBoxRecorder boxes;

private:
    std::unique_ptr<CTessarinDlg> m_Dlg;
};

QByteArray ReadFileBytes(const QString& path);

// The name of a (language, line) test parameter: "English_Jask_Pruvo".
std::string LanguageLineName(const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& info);

// The simulated device's port in the end-to-end runs.
inline constexpr int kCom = 7;

// Selects the first model whose English name starts with the prefix; false when none does.
bool SelectModelByName(ShellFixture& shell, const QString& prefix);

// The configuration tab's shown page of this class, or nullptr.
template <class Page>
Page* FindShownPage(ConfigDlg& tab)
{
    for (CMyDlgVP* page : tab.ShownPages())
        if (auto* found = dynamic_cast<Page*>(page))
            return found;
    return nullptr;
}

// An item whose value box the technician can type into: shown, enabled, not read-only.
bool TypeableEdit(const CConfigObjProcess& item);

// Typed as the technician types: the old text selected with Ctrl+A, then the new one.
void RetypeLine(QLineEdit* edit, const QString& text);
void RetypeCombo(QComboBox* combo, const QString& text);

// Presses a set point's action button.
void Click(const CSetObjProcess& point);
