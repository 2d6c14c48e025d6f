#pragma once
// CMySettingDlgVP: the base of every calibration page, and MyMoniValueDlgVP, the base of every
// monitoring page. A page holds set points that the user checks and stores, and monitored
// values polled once a second while the page is shown.
#include "comm/DeviceComm.h"
#include "framework/PageBase.h"
#include "framework/ParamObjects.h"
#include "framework/SetPointObjects.h"
#include "comm/HeldValues.h"

#include <QStringList>

#include <functional>
#include <set>

class CMyProgressCtrl;
class QAbstractButton;
class QLabel;

class CMySettingDlgVP : public CPageDialog
{
    Q_OBJECT
public:
    explicit CMySettingDlgVP(int templateId = 0, QWidget* parent = nullptr);
    ~CMySettingDlgVP() override;

    // In slot order. Save and verify always work on the page's own set points. CheckAndSave is
    // a page operation (PageOperation.h): refused inside another one.
    virtual bool SaveChecked();
    virtual bool CheckAndSave();
    virtual bool VerifyChecked();
    virtual void SelectSetPoints(SetPointGroup* group, bool on);
    virtual void SelectValues(ParamGroup* group, bool on);
    virtual void EnableSetPoints(SetPointGroup* group, bool on);
    virtual void EnableValues(ParamGroup* group, bool on);
    virtual void HighlightValues(ParamGroup* group, bool on);
    virtual bool PollValues();
    virtual void PollTick();
    virtual bool FilterChar(QWidget* target, QKeyEvent* event);

    // The names of the input kinds whose calibration a run that stored the points in saved did
    // not reach: a page that stores one point by the kind its list shows (no flow step picks
    // it) names the other kinds. Empty for most pages.
    virtual QStringList KindsNotCalibrated(const std::set<QString>& saved) const
    {
        (void)saved;
        return {};
    }
    // Why a flow's step on the point cannot run with the page as it shows now (empty: it can):
    // a flow never changes what the page shows, so a step meant for another state must not
    // store under this one.
    virtual QString FlowStepRefusal(const QString& key) const
    {
        (void)key;
        return {};
    }

    // A tick inside a page operation, or while the channel is busy, is skipped (boxes kept).
    void OnTimer(unsigned id) override;
    // Puts the character filter on every set point's edit.
    void AttachKeyFilters();
    // Runs action as a page operation on every click of button; a click inside another
    // operation does nothing.
    void ConnectOperation(QAbstractButton* button, std::function<bool()> action);

    SetPointGroup m_SetPoints;
    SetPointGroup* m_pSetPoints = &m_SetPoints;
    ParamGroup m_Values;
    ParamGroup* m_pValues = &m_Values;
    CDeviceComm* m_pComm = nullptr;
    CMyProgressCtrl* m_pProgress = nullptr;
    QLabel* m_pStatus = nullptr;

protected:
    // SaveChecked inside an operation's record that is already open (writes made before the
    // points go back with them). The written marks and the saved status come only once every
    // point, and the store after them, is confirmed; a failure puts back through record and the
    // status says it failed.
    bool SavePoints(CHeldValues::ChangeRecord& record);
    // A store that must follow the written points before they count as stored; true when the
    // page has none (its points store themselves, or its line stores nothing).
    virtual bool StoreAfterPoints(CHeldValues::ChangeRecord&) { return true; }
    enum class SaveStage { Saving, Saved, Failed };
    virtual QString SaveStatusText(SaveStage stage) const;
    virtual bool StepsPerPoint() const { return true; }

    void SetStatus(const QString& text);
    void StepProgress();
    bool PreTranslateMessage(QWidget* target, QKeyEvent* event) override;
    bool AcceptsText(const QLineEdit* edit, const QString& text) const override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class MyMoniValueDlgVP : public CMySettingDlgVP
{
    Q_OBJECT
public:
    explicit MyMoniValueDlgVP(int templateId = 0, QWidget* parent = nullptr);

    bool VerifyChecked() override;

protected:
    QString SaveStatusText(SaveStage stage) const override;
    bool StepsPerPoint() const override { return false; }
};
