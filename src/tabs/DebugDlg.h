#pragma once
// The debug tab: owns the calibration-parameter read-back page of every line and the two
// calculators; shows the read-back page and the calculator that the current version names.
#include "framework/PageBase.h"

#include "config/ModelRecords.h"
#include "lines/brennik/DebugBrennikDlg.h"
#include "lines/dorsalo/DebugDorsaloDlg.h"
#include "lines/hesk/DebugHeskDlg.h"
#include "lines/lumbo/DebugLumboDlg.h"
#include "lines/nimbo/DebugNimboDlg.h"
#include "lines/ostra/DebugOstraDlg.h"
#include "lines/pelko/DebugPelkoDlg.h"
#include "lines/rundel/DebugRundelDlg.h"
#include "lines/wend/DebugWendDlg.h"
#include "lines/yelvan/DebugYelvanDlg.h"
#include "tabs/DebugCalculatorFreq.h"
#include "tabs/DebugOstraCalculatorDlg.h"

#include <vector>

class CMyCalculatorVP;
class CMyDebugGetParaDlgVP;
class CPageFrame;

class DebugDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;

    explicit DebugDlg(QWidget* parent = nullptr);
    ~DebugDlg() override;

    // Creates the read-back page and the calculator the version's keys name; false when no
    // page may be shown.
    bool SelectPages(ModelVersionRecord version);
    // SelectPages on g_Selection's version, then places and shows what it created.
    bool ShowModelPages();
    // Takes the windows of the current calculator and page down; the pointers stay.
    void DestroyPages();

    CMyDebugGetParaDlgVP* CurrentPage() const { return currentPage; }
    CMyCalculatorVP* CurrentCalculator() const { return currentCalculator; }
    // Where the read-back page and the calculator show, side by side; each scrolls on its own.
    CPageFrame* PageFrame() const { return m_PageFrame; }
    CPageFrame* CalculatorFrame() const { return m_CalculatorFrame; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;

    struct KeyedPage
    {
        const char* key;
        CMyDebugGetParaDlgVP* page;
    };
    struct KeyedCalculator
    {
        const char* key;
        CMyCalculatorVP* calculator;
    };
    // In the order the keys are compared; a null entry is one not built yet.
    virtual std::vector<KeyedPage> PageTable();
    virtual std::vector<KeyedCalculator> CalculatorTable();

private:
    static bool IsCalculatorKey(const QString& key);

    // The pages and calculators, in the order of the tables.
    CDebugOstraCalculatorDlg m_AccuracyCalculator;
    Debug_Calculator_Freq m_FrequencyCalculator;
    CDebugOstraGetPara m_OstraPage;
    CDebugRundelGetPara m_RundelPage;
    DebugBrennikGetParaDlg m_BrennikPage;
    DebugDorsaloGetParaDlg m_DorsaloPage;
    DebugLumboGetParaDlg m_LumboPage;
    DebugNimboGetParaDlg m_NimboPage;
    DebugHeskGetParaDlg m_HeskPage;
    CDebugYelvanGetPara m_YelvanPage;
    CDebugNabbitGetPara m_PelkoPage;
    DebugWendGetPara m_WendPage;

    CPageFrame* m_PageFrame = nullptr;        // static 1215, left
    CPageFrame* m_CalculatorFrame = nullptr;  // static 1214, right
    CMyCalculatorVP* currentCalculator = nullptr;
    CMyDebugGetParaDlgVP* currentPage = nullptr;
};
