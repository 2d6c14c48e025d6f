/*
 * Builds the configuration tab in code and fills its texts from the language module. Construction
 * runs in a fixed order: the factory fills the page set, BuildControls creates the widgets, then
 * OnInitDialog writes their texts through pointers that must already be set. The page list follows
 * the model version in g_Selection, which BuildPages hands to SelectPages.
 */
#include "pages/config/ConfigDlg.h"

#include "config/ConfigGlobals.h"
#include "platform/LanguageModule.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The page objects arrive with the framework's page base; until then the tab lists none.
class ConfigPageSet
{
};

namespace {

// Gives an empty string while no resource module is present, so the tab can still be built, with
// blank texts.
QString LangText(int id)
{
    const LanguageModule* module = ResourceModule();
    return module ? module->String(id) : QString();
}

}  // namespace

// Static, so one state serves every instance; true gives the select button text 3053, false 3054.
bool ConfigDlg::s_AllSelected = true;

ConfigDlg::ConfigDlg(QWidget* parent) : ConfigDlg(parent, PageFactory()) {}

ConfigDlg::ConfigDlg(QWidget* parent, const PageFactory& factory)
    : QWidget(parent), m_PageSet(std::make_unique<ConfigPageSet>())
{
    if (factory)
        factory(*m_PageSet);
    BuildControls();
    // Called during construction, so ConfigDlg's own version runs even if a derived class
    // overrides it.
    OnInitDialog();
}

// Defaulted here because unique_ptr needs the complete ConfigPageSet to delete it.
ConfigDlg::~ConfigDlg() = default;

// Qt's parent tree owns the widgets and the timer, so none of these pointers may be deleted
// separately.
void ConfigDlg::BuildControls()
{
    m_Heading = new QLabel(this);
    m_Tree = new QTreeWidget(this);
    m_Tree->setHeaderHidden(true);
    m_Tree->setRootIsDecorated(true);
    m_Frame = new QWidget(this);
    m_Status = new QLabel(this);
    m_Notice = new QLabel(this);
    m_Notice->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    // A hidden widget takes no room in the layout, so the buttons move down only once the notice
    // is shown.
    m_Notice->hide();
    m_Upload = new QPushButton(this);
    m_Download = new QPushButton(this);
    m_Save = new QPushButton(this);
    m_Open = new QPushButton(this);
    m_Select = new QPushButton(this);
    m_Defaults = new QPushButton(this);
    m_HideNotice = new QTimer(this);
    m_HideNotice->setSingleShot(true);

    auto* left = new QVBoxLayout;
    left->addWidget(m_Heading);
    left->addWidget(m_Tree, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_Upload, m_Download, m_Save, m_Open, m_Select, m_Defaults})
        buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(m_Frame, 1);
    right->addWidget(m_Status);
    right->addWidget(m_Notice);
    right->addLayout(buttons);
    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    // Column 0 keeps stretch 0, so spare width goes to the page side, not the tree.
    grid->setColumnStretch(1, 3);
}

bool ConfigDlg::OnInitDialog()
{
    m_Heading->setText(LangText(3234));
    m_Status->setText(LangText(3100));
    m_Upload->setText(LangText(3055));
    m_Download->setText(LangText(3056));
    m_Save->setText(LangText(3051));
    m_Open->setText(LangText(3052));
    m_Select->setText(LangText(s_AllSelected ? 3053 : 3054));
    m_Defaults->setText(LangText(3057));
    return true;
}

bool ConfigDlg::ClearPages()
{
    // Deletes the items too, so a QTreeWidgetItem pointer kept from before is invalid afterwards;
    // m_ShownPages is not touched.
    m_Tree->clear();
    return true;
}

bool ConfigDlg::BuildPages() { return SelectPages(g_Selection.version); }

bool ConfigDlg::SelectPages(ModelVersionRecord version)
{
    // Emptied before the selection, so no page of the previous version stays listed.
    m_ShownPages.clear();
    (void)SelectPageIds(version);
    return true;
}

bool ConfigDlg::InsertPageTree(CMyDlgVP*, QTreeWidget*, CMyProgressCtrl*) { return true; }
void ConfigDlg::ExpandTree(QTreeWidgetItem*, QTreeWidget*) {}
void ConfigDlg::ShowOnlyPage(CMyDlgVP*) {}

// The select and defaults buttons keep their state.
void ConfigDlg::EnableTransferButtons(bool on)
{
    for (QPushButton* b : {m_Download, m_Upload, m_Save, m_Open})
        b->setEnabled(on);
}

bool ConfigDlg::UploadAllPages() { return false; }
bool ConfigDlg::ValidateAllPages() { return true; }
bool ConfigDlg::DownloadAllPages() { return false; }
bool ConfigDlg::ApplyParamFile(const QString&) { return false; }
bool ConfigDlg::LoadDefaultsByInputType() { return false; }
bool ConfigDlg::LoadPelkoDefaults() { return false; }
CConfigObjProcess* ConfigDlg::FindParameter(const QString&, CMyDlgVP**) const { return nullptr; }
void ConfigDlg::SelectOnly(CConfigObjProcess*) {}
void ConfigDlg::OnBnClickedUpload() {}
void ConfigDlg::OnBnClickedDownload() {}
void ConfigDlg::OnBnClickedSelectAll() {}
void ConfigDlg::OnBnClickedSave() {}
void ConfigDlg::OnBnClickedOpen() {}
void ConfigDlg::OnBnClickedDefaults() {}
void ConfigDlg::OnTvnSelchangedTree() {}
CMyDlgVP* ConfigDlg::Page(ConfigPageId) const { return nullptr; }
void ConfigDlg::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void ConfigDlg::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }
// Runs the operation synchronously and passes its result on; an empty function throws
// std::bad_function_call.
bool ConfigDlg::RunTransfer(const std::function<bool()>& operation) { return operation(); }
QString ConfigDlg::GroupName(CMyDlgVP*, bool) const { return QString(); }
int ConfigDlg::ItemCount(CMyDlgVP*) const { return 0; }
QString ConfigDlg::ModelName() const { return g_Selection.modelName; }
