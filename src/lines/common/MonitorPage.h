#pragma once
// What every monitoring page shares beyond the framework's base: the select-all toggle with its
// run-long flag, select boxes that enable their items, the range buttons (stop the poll, let the
// input settle, measure, poll again) and the save button, and one device operation at a time
// (the framework's page operations): a button pressed while a poll or another operation runs
// is refused, and a poll tick that comes during an operation (or while the channel is busy) is
// skipped with the boxes kept.
#include "framework/PageLayout.h"
#include "framework/SettingPageBase.h"

class QPushButton;

class CMonitorPage : public MyMoniValueDlgVP
{
    Q_OBJECT
public:
    using MyMoniValueDlgVP::MyMoniValueDlgVP;

    // The buttons' actions; false when refused or failed.
    virtual bool OnRangeButton(CSetObjProcess& point);
    virtual void OnSelectAll();
    virtual bool OnSave();

    // As the base, with the page's own precondition (MaySave) first.
    bool CheckAndSave() override;
    // As the base, except that a failing read of an item without a box (a state the others
    // use) ends the poll like a ticked item's, and a value unticked during its read is not shown.
    bool PollValues() override;
    // The first poll after the page is shown reads the units the device reports its values in
    // (ReadUnits), whether values are ticked or not; a unit changed since shows at the next
    // showing.
    void PollTick() override;

    QPushButton* SelectAllButton() const { return m_pSelectAllButton; }
    QPushButton* SaveButton() const { return m_pSaveButton; }

    static constexpr unsigned kSettleMs = 500;

protected:
    // The select-all flag of the page class: kept for the whole run.
    virtual bool& SelectAllFlag() = 0;
    // After the toggle has ticked or unticked the values (Ostra: identify the sensor).
    virtual void AfterSelectAll() {}
    // Save: the page's own precondition (a sensor chosen); true to go on.
    virtual bool MaySave() { return true; }
    // Reads the units of the device's values and labels the values and set points with them.
    virtual void ReadUnits() {}
    // ReadUnits now, standing for the first poll's.
    void RefreshUnits();
    void showEvent(QShowEvent* event) override;

    // Lays out the section titles and the bottom controls and wires the boxes and buttons.
    void AddTitle(PageLayout& layout, int stringId);
    // Wires every value's and set point's box and every set point's button; then the bottom row
    // (select-all button, and save button, progress bar and status line when withSave), and a
    // row of the page's own buttons under it; the spare height stays below all of them.
    void FinishLayout(PageLayout& layout, bool withSave, int saveTextId = 3608,
                      std::initializer_list<QWidget*> ownButtons = {});

    // Sensor slot's display text " ": nothing chosen yet; shows 3702 (caption "Info").
    bool RefuseWithoutSensor(const QString& display, int messageId = 3702);

    void OnDestroyPage() override;

    QPushButton* m_pSelectAllButton = nullptr;
    QPushButton* m_pSaveButton = nullptr;

private:
    bool m_UnitsRead = false;
};
