/*
 * Reads a page's whole parameter group from the device and shows each value as it arrives. The
 * button handler first takes a PageOperation, then UploadAll walks m_Group and reports to the
 * progress bar and status label, either of which may be null. The calculator page here only gets
 * the device channel and the lock during operations.
 */
#include "framework/DebugPageBase.h"

#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "comm/DeviceComm.h"
#include "framework/PageOperation.h"

#include <QLabel>

CMyDebugGetParaDlgVP::CMyDebugGetParaDlgVP(int templateId, QWidget* parent)
    : CPageDialog(templateId, parent), m_pComm(DeviceChannel())
{
    // The page takes no edits while a device operation runs.
    LockDuringOperations(this);
}

CMyDebugGetParaDlgVP::~CMyDebugGetParaDlgVP() = default;

bool CMyDebugGetParaDlgVP::UploadAll()
{
    const bool english = LanguageIsEnglish();
    // Uses the page's members, so after a read it may be called only once the guard has been
    // tested.
    auto status = [this](const QString& text) {
        if (m_pStatus)
            m_pStatus->setText(text);
    };
    const PageGuard guard(this);
    if (m_pProgress)
        m_pProgress->BeginSteps(int(m_Group.m_Items.size()));
    status(english ? QStringLiteral("Uploading...") : QString::fromUtf8("上传标定数据..."));
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i) {
        CConfigObjProcess* item = m_Group.m_Items[i];
        // No tick is looked at: each item in the group is read.
        const bool read = item->ReadFromDevice(m_pComm);
        if (!guard.Alive())
            return false;
        if (!read) {
            status(item->m_Caption
                   + (english ? QStringLiteral("Upload Failure") : QString::fromUtf8("上传失败")));
            // The bar stays where it stopped, and values already read remain shown.
            return false;
        }
        item->ShowValue();
        if (m_pProgress)
            m_pProgress->StepIt();
    }
    if (m_pProgress)
        m_pProgress->CompleteSteps();
    status(english ? QStringLiteral("Upload Complete!") : QString::fromUtf8("标定数据上传完毕！"));
    return true;
}

bool CMyDebugGetParaDlgVP::OnBnClickedUploadPara()
{
    // Held until the return, so it spans the whole upload.
    const PageOperation op;
    if (!op)
        return false;
    return UploadAll();
}

void CMyDebugGetParaDlgVP::OnDestroyPage()
{
    for (CConfigObjProcess* item : m_Group.m_Items)
        ForgetControls(item);
    m_Group.m_Items.clear();
    // UploadAll tests both pointers, so null simply silences its reports.
    m_pProgress = nullptr;
    m_pStatus = nullptr;
}

CMyCalculatorVP::CMyCalculatorVP(int templateId, QWidget* parent)
    : CPageDialog(templateId, parent), m_pComm(DeviceChannel())
{
    // The page takes no edits while a device operation runs.
    LockDuringOperations(this);
}

CMyCalculatorVP::~CMyCalculatorVP() = default;
