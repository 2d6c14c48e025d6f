/*
 * Picks the read-back page and the calculator for a model version by looking its two keys up in
 * tables, and shows them side by side. ShowModelPages drives this: SelectPages creates the
 * matching windows inside the two frames and records them as current, then both are placed and
 * shown. The pages are members that are created and taken down repeatedly, so the current pointers
 * stay valid after their windows are gone. Call DestroyPages before selecting another version,
 * because SelectPages overwrites the pointers without taking the former windows down.
 */
#include "tabs/DebugDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/DebugPageBase.h"
#include "framework/LangString.h"
#include "framework/PageFrame.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>

namespace {

// These two keys are handled before the tables are searched: the first shows a message and selects
// nothing, the second makes SelectPages return false after the page is created.
const char* const kSorrelPageKey = "DebugGetPara_Sorrel";
const char* const kSorrelCalculatorKey = "DebugCalculator_Sorrel";

}  // namespace

DebugDlg::DebugDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

DebugDlg::~DebugDlg() = default;

bool DebugDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    // The template's frames (506 and 370 wide, 4 apart) share the tab's width in that ratio.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(4);
    m_PageFrame = new CPageFrame(this);
    m_CalculatorFrame = new CPageFrame(this);
    // The numbers are stretch factors. At a width of 888, margins and spacing take 12 and the
    // remaining 876 splits into 506 and 370.
    layout->addWidget(m_PageFrame, 506);
    layout->addWidget(m_CalculatorFrame, 370);
    return true;
}

void DebugDlg::OnDestroyPage()
{
    // The pages are members: take their windows down and out of ours before ours go.
    for (const KeyedPage& entry : PageTable()) {
        if (entry.page) {
            entry.page->DestroyPage();
            // A Qt parent deletes its children, and deleting a member object that way would
            // destroy it twice.
            entry.page->setParent(nullptr);
        }
    }
    // The accuracy calculator stands in this table four times, so DestroyPage has to accept being
    // called again on a page already taken down.
    for (const KeyedCalculator& entry : CalculatorTable()) {
        if (entry.calculator) {
            entry.calculator->DestroyPage();
            entry.calculator->setParent(nullptr);
        }
    }
    // With the frames forgotten, SelectPages falls back to this dialog as the parent.
    m_PageFrame = nullptr;
    m_CalculatorFrame = nullptr;
}

std::vector<DebugDlg::KeyedPage> DebugDlg::PageTable()
{
    // In the order the keys are compared.
    return {
        {"DebugGetPara_Ostra_Qarv", &m_OstraPage},
        {"DebugGetPara_Rundel_Qarv", &m_RundelPage},
        {"DebugGetPara_Brennik", &m_BrennikPage},
        {"DebugGetPara_Dorsalo", &m_DorsaloPage},
        {"DebugGetPara_Lumbo", &m_LumboPage},
        {"DebugGetPara_Nimbo", &m_NimboPage},
        {"DebugGetPara_Hesk", &m_HeskPage},
        {"DebugGetPara_Yelvan", &m_YelvanPage},
        {"DebugGetPara_Wend", &m_WendPage},
        {"DebugGetPara_Pelko", &m_PelkoPage},
    };
}

std::vector<DebugDlg::KeyedCalculator> DebugDlg::CalculatorTable()
{
    // The four accuracy keys share one calculator (CDebugOstraCalculatorDlg, template 136);
    // the Nabbit key has the frequency calculator (Debug_Calculator_Freq, 226).
    return {
        {"DebugCalculator_Ostra_Qarv", &m_AccuracyCalculator},
        {"DebugCalculator_Brennik", &m_AccuracyCalculator},
        {"DebugCalculator_Dorsalo", &m_AccuracyCalculator},
        {"DebugCalculator_Lumbo", &m_AccuracyCalculator},
        {"DebugCalculator_Nabbit", &m_FrequencyCalculator},
    };
}

// Repeats the keys of CalculatorTable, so a new calculator needs its key in both: with the table
// alone it would be created but never shown.
bool DebugDlg::IsCalculatorKey(const QString& key)
{
    static const char* const keys[] = {"DebugCalculator_Ostra_Qarv", "DebugCalculator_Brennik",
                                       "DebugCalculator_Dorsalo", "DebugCalculator_Lumbo",
                                       "DebugCalculator_Nabbit"};
    for (const char* known : keys) {
        if (key == QLatin1String(known))
            return true;
    }
    return false;
}

bool DebugDlg::SelectPages(ModelVersionRecord version)
{
    const QString& pageKey = version.typeDlgDebugGetPara;
    if (pageKey == QLatin1String(kSorrelPageKey)) {
        MessageBox(this, LoadLangString(3850), QStringLiteral("Info"));
        return false;
    }
    CMyDebugGetParaDlgVP* page = nullptr;
    for (const KeyedPage& entry : PageTable()) {
        if (pageKey == QLatin1String(entry.key)) {
            page = entry.page;
            break;
        }
    }
    // An unknown key leaves before anything is changed, so the previous page and calculator remain
    // current.
    if (!page)
        return false;
    currentPage = page;
    page->Create(m_PageFrame ? m_PageFrame->Holder() : static_cast<QWidget*>(this));

    const QString& calculatorKey = version.typeDlgDebugCalculator;
    if (calculatorKey == QLatin1String(kSorrelCalculatorKey))
        return false;
    // An unknown calculator key, or an entry without a calculator, is no failure: the page shows
    // alone and currentCalculator keeps its earlier value.
    for (const KeyedCalculator& entry : CalculatorTable()) {
        if (calculatorKey == QLatin1String(entry.key)) {
            if (entry.calculator) {
                currentCalculator = entry.calculator;
                currentCalculator->Create(m_CalculatorFrame ? m_CalculatorFrame->Holder()
                                                            : static_cast<QWidget*>(this));
            }
            break;
        }
    }
    return true;
}

bool DebugDlg::ShowModelPages()
{
    const ModelVersionRecord& version = g_Selection.version;
    if (!SelectPages(version))
        return false;
    // currentCalculator may be left from an earlier version, so the key of this version is checked
    // as well before it is shown.
    if (IsCalculatorKey(version.typeDlgDebugCalculator) && currentCalculator &&
        currentCalculator->IsCreated()) {
        if (m_CalculatorFrame)
            m_CalculatorFrame->Place(currentCalculator);
        currentCalculator->show();
    }
    if (m_PageFrame)
        m_PageFrame->Place(currentPage);
    currentPage->show();
    return true;
}

// Either pointer is null until a first selection has set it.
void DebugDlg::DestroyPages()
{
    if (currentCalculator)
        currentCalculator->DestroyPage();
    if (currentPage)
        currentPage->DestroyPage();
}
