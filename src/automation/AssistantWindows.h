#pragma once
// The two modeless windows of the automatic calibration that the main window owns: the flow
// assistant and the remote-control window. Their windows are made on demand.
#include "framework/PageBase.h"

class QListWidget;

class CAssistantWindow : public CPageDialog
{
    Q_OBJECT
public:
    CAssistantWindow(int templateId, const QString& title);

    // Makes the window (a top-level window owned by owner) if it has none, and shows it.
    void ShowOwnedBy(QWidget* owner);
    // Takes the window down when it exists.
    void DestroyWindow() { DestroyPage(); }

private:
    QString m_Title;
};

// The flow assistant (dialog 155): lists the steps of the current flow.
class AutoAssistantDlg : public CAssistantWindow
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 155;
    AutoAssistantDlg();

    // Lists the command text of every step of g_CurrentFlow; false (with a message) when it
    // has none.
    bool ListFlows();
    QListWidget* StepList() const { return m_StepList; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;

private:
    QListWidget* m_StepList = nullptr;
};

// The remote-control window (dialog 159).
class AutoAssisUdpDlg : public CAssistantWindow
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 159;
    AutoAssisUdpDlg();
};
