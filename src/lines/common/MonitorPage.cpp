#include "lines/common/MonitorPage.h"

#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "framework/ParamObjects.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

void CMonitorPage::showEvent(QShowEvent* event)
{
    m_UnitsRead = false;
    MyMoniValueDlgVP::showEvent(event);
}

void CMonitorPage::RefreshUnits()
{
    m_UnitsRead = true;
    ReadUnits();
}

void CMonitorPage::PollTick()
{
    // Once per showing, so a silent device costs one reply window, not one a tick.
    if (!m_UnitsRead) {
        const PageGuard guard(this);
        RefreshUnits();
        if (!guard.Alive() || !isVisible())
            return;
    }
    MyMoniValueDlgVP::PollTick();
}

bool CMonitorPage::PollValues()
{
    const PageGuard guard(this);
    for (std::size_t i = 0; i < m_Values.m_Items.size(); ++i) {
        CConfigObjProcess* value = m_Values.m_Items[i];
        const bool boxless = !value->m_pSelectBox;
        if (!boxless && !value->m_pSelectBox->isChecked()) {
            value->SetHighlight(false);
            continue;
        }
        const bool read = value->ReadFromDevice(m_pComm);
        if (!guard.Alive())
            return true;
        // Taken off the screen (another tab): the rest waits for the next poll.
        if (!isVisible())
            return true;
        if (read) {
            // Unticked while its read was on the line (select-all off blanks the boxes): the value
            // is no longer wanted, so it is neither shown nor highlighted.
            if (!boxless) {
                const bool wanted = value->m_pSelectBox->isChecked();
                if (wanted)
                    value->ShowValue();
                value->SetHighlight(wanted);
            }
            continue;
        }
        // One failure stops the polling until the user ticks a value again.
        EnableValues(&m_Values, false);
        SelectValues(&m_Values, false);
        HighlightValues(&m_Values, false);
    }
    return true;
}

bool CMonitorPage::OnRangeButton(CSetObjProcess& point)
{
    const PageOperation op;
    if (!op)
        return false;
    const PageGuard guard(this);
    KillTimer(TIMER_PAGE_POLL);
    BlockingSleep(kSettleMs);
    const bool read = point.ReadFromDevice(m_pComm);
    if (!guard.Alive())
        return false;
    if (read)
        point.ShowValue();
    // A hidden page stays without its timer: it would poll behind another tab.
    if (isVisible())
        SetTimer(TIMER_PAGE_POLL, 1000);
    return read;
}

void CMonitorPage::OnSelectAll()
{
    // The boxes change at once, also during a poll; only the page's own device step after it
    // (the Ostra's sensor lookup) waits for a free channel.
    bool& flag = SelectAllFlag();
    if (flag) {
        if (m_pSelectAllButton)
            m_pSelectAllButton->setText(LoadLangString(3054));
        SelectValues(&m_Values, false);
        flag = false;
    } else {
        if (m_pSelectAllButton)
            m_pSelectAllButton->setText(LoadLangString(3053));
        SelectValues(&m_Values, true);
        flag = true;
    }
    const PageOperation op;
    if (op)
        AfterSelectAll();
}

bool CMonitorPage::OnSave()
{
    return CheckAndSave();
}

bool CMonitorPage::CheckAndSave()
{
    const PageOperation op;
    if (!op || !MaySave())
        return false;
    const PageGuard guard(this);
    if (!VerifyChecked() || !guard.Alive())
        return false;
    // The range goes to the device behind the configuration pages' back: what they saw of it
    // no longer holds, whatever the save ends with.
    ForgetSeenValues();
    return SaveChecked();
}

bool CMonitorPage::RefuseWithoutSensor(const QString& display, int messageId)
{
    if (display != QStringLiteral(" "))
        return false;
    MessageBox(this, LoadLangString(messageId), QStringLiteral("Info"));
    return true;
}

void CMonitorPage::AddTitle(PageLayout& layout, int stringId)
{
    layout.AddTitle(LoadLangString(stringId));
}

void CMonitorPage::FinishLayout(PageLayout& layout, bool withSave, int saveTextId,
                                std::initializer_list<QWidget*> ownButtons)
{
    for (CConfigObjProcess* value : m_Values.m_Items)
        if (CColorButton* box = value->m_pSelectBox)
            connect(box, &QAbstractButton::clicked, this,
                    [value](bool on) { value->EnableItemControls(on); });
    for (CSetObjProcess* point : m_SetPoints.m_Items) {
        if (CColorButton* box = point->m_pSelectBox)
            connect(box, &QAbstractButton::clicked, this,
                    [point](bool on) { point->EnableItemControls(on); });
        if (auto* button = qobject_cast<QPushButton*>(point->m_pButton))
            connect(button, &QPushButton::clicked, this, [this, point] { OnRangeButton(*point); });
    }
    QGridLayout* grid = layout.Grid();
    const int row = layout.Rows();
    m_pSelectAllButton = new QPushButton(LoadLangString(3054), this);
    connect(m_pSelectAllButton, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    grid->addWidget(m_pSelectAllButton, row, 0);
    if (withSave) {
        m_pSaveButton = new QPushButton(LoadLangString(saveTextId), this);
        connect(m_pSaveButton, &QPushButton::clicked, this, [this] { OnSave(); });
        grid->addWidget(m_pSaveButton, row, 1);
        m_pProgress = new CMyProgressCtrl(this);
        grid->addWidget(m_pProgress, row + 1, 0, 1, 3);
        m_pStatus = new QLabel(this);
        m_pStatus->setTextFormat(Qt::PlainText);
        grid->addWidget(m_pStatus, row + 2, 0, 1, 5);
    }
    if (ownButtons.size() > 0) {
        auto* buttons = new QHBoxLayout;
        for (QWidget* button : ownButtons)
            buttons->addWidget(button);
        buttons->addStretch(1);
        grid->addLayout(buttons, row + 3, 0, 1, 5);
    }
    grid->setRowStretch(row + 4, 1);
}

void CMonitorPage::OnDestroyPage()
{
    MyMoniValueDlgVP::OnDestroyPage();
    m_pSelectAllButton = nullptr;
    m_pSaveButton = nullptr;
}
