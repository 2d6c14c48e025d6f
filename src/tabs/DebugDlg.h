#pragma once
// The debug tab: owns the calibration-parameter read-back page of every line and the two
// calculators; shows the read-back page and the calculator that the current version names.
#include "framework/PageBase.h"

#include "config/ModelRecords.h"

#include <vector>

class CMyCalculatorVP;
class CMyDebugGetParaDlgVP;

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
    QWidget* PageFrame() const { return m_PageFrame; }
    QWidget* CalculatorFrame() const { return m_CalculatorFrame; }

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

    QWidget* m_PageFrame = nullptr;        // static 1215, left
    QWidget* m_CalculatorFrame = nullptr;  // static 1214, right
    CMyCalculatorVP* currentCalculator = nullptr;
    CMyDebugGetParaDlgVP* currentPage = nullptr;
};
