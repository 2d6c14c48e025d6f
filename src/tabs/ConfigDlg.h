#pragma once
// ConfigDlg: the Configuration tab. It owns one object of every configuration page, shows the
// pages the started model's version names, lists their parameters in a tree and moves them
// between the device, the pages and parameter files.
#include "framework/PageBase.h"
#include "tabs/ConfigPageKeys.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CConfigObjProcess;
class CMyDlgVP;
class CMyProgressCtrl;
class ConfigPageSet;
class QLabel;
class QPushButton;
class QTimer;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
struct ModelVersionRecord;
struct ParamFileRecord;

// A list text of a parameter file found in neither language's list of its combo; or a key the
// file holds more often than the pages have items for it (item null).
struct RefusedListText
{
    const CConfigObjProcess* item = nullptr;
    QString value;
    QString key;
};

// Puts a parameter file's values into the items of the pages (in tab order), calling step once
// per pair taken. Each item takes the last pair with its key, except where n items of the pages
// share a key (the two Dorsalo channel pages) and the file holds it exactly n times: then the
// k-th pair goes to the k-th item, so each channel gets back its own values.
// Files are saved in the interface language of the moment: a text of a combo's list in the
// other language is taken as the entry at the same place of its list in this one. A text in
// neither list applies nothing at all and gives false (with the item and text in refused), and
// so does a key the file holds more often than the pages have items for it (which element
// would be the item's is not known). A key no item has is passed by.
// Neither kind of file fills an item the device fills (m_ReadOnly): its box is cleared. A device
// number is the unit's own: a file the technician opens shows it with its box cleared (ticking
// it copies it), a default file never gives one and clears its box too.
enum class ParamFileKind { Opened, Defaults };
bool ApplyParamValues(const std::vector<CMyDlgVP*>& pages, const ParamFileRecord& record,
                      const std::function<void()>& step = {}, RefusedListText* refused = nullptr,
                      ParamFileKind kind = ParamFileKind::Opened);

class ConfigDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 125;
    // The red download notice hides this long after a successful download.
    static constexpr int kNoticeHideMs = 800;

    // Builds the pages of every line the program has (MakeConfigPages).
    explicit ConfigDlg(QWidget* parent = nullptr);
    // Builds the pages with the given factory instead (stand-in pages in tests).
    using PageFactory = std::function<void(ConfigPageSet&)>;
    ConfigDlg(QWidget* parent, const PageFactory& factory);
    ~ConfigDlg() override;

    // Builds the tab's controls (once) and loads the captions of the current language module.
    bool OnInitDialog() override;
    bool HasControls() const { return m_Tree != nullptr; }

    // Destroys the windows of the shown pages and empties the tree; the list stays.
    bool ClearPages();
    // Shows or hides the defaults button, selects and creates the pages of the current
    // version (g_Selection), lays them out and fills the tree.
    bool BuildPages();
    bool SelectPages(ModelVersionRecord version);
    bool InsertPageTree(CMyDlgVP* page, QTreeWidget* tree, CMyProgressCtrl* progress);
    // Expands root and every later root item that has children.
    void ExpandTree(QTreeWidgetItem* root, QTreeWidget* tree);
    // Shows that page alone; null hides every page.
    void ShowOnlyPage(CMyDlgVP* page);
    // Moves the tree's highlight to the page's root line unless one of its lines has it.
    void HighlightPage(CMyDlgVP* page);
    // Upload, download, save and open together.
    void EnableTransferButtons(bool on);

    // The transfers over all shown pages, each one device operation (PageOperation): refused
    // (false, no traffic) while another operation or the automation runs. A transfer works on
    // the boxes ticked and the values shown when it started.
    bool UploadAllPages();
    bool ValidateAllPages();
    // Validates every page, then writes them: nothing is written when one page is refused.
    bool DownloadAllPages();
    // The same transfers as part of the device operation the caller holds (a flow step that
    // ticked its box first).
    bool UploadInOperation();
    // How a download ended. Refused: a page's check turned the values down; TurnedAway: the
    // device holds what a failed operation left (only its put-back was tried); PutBack: it
    // failed at or after its first write, nothing was stored and what it wrote went back (or
    // is held to go back before anything is stored); Discarded: it went through, but the
    // device discarded a part (a commit question answered No) and kept its stored values
    // there; Failed: any other end (a part stored, the tab rebuilt).
    enum class DownloadEnd { Done, Refused, TurnedAway, PutBack, Discarded, Failed };
    // The device holds what it held before the download, or will once its held values go back.
    static bool LeftAsBefore(DownloadEnd end)
    {
        return end == DownloadEnd::Refused || end == DownloadEnd::TurnedAway || end == DownloadEnd::PutBack;
    }
    bool DownloadInOperation(DownloadEnd* end = nullptr);
    // Puts a text on the tab's status line (a note that needs no answer).
    void ShowStatusText(const QString& text);

    // Parameter files and defaults (ConfigParamFiles.cpp).
    bool ApplyParamFile(const QString& path);
    bool LoadDefaultsByInputType();
    bool LoadPelkoDefaults();

    // One-parameter transfers (automatic calibration and remote control): the parameter with
    // the key, looked up in every shown page in order, the first in a page and the last page
    // that has one, passing over pages that hold no device values while another page has the
    // key; null when no shown page has it.
    CConfigObjProcess* FindParameter(const QString& key, CMyDlgVP** page = nullptr) const;
    // Clears every select box of the shown pages and ticks only this parameter's (the
    // selection stays so afterwards).
    void SelectOnly(CConfigObjProcess* item);
    // Every shown item's tick, to be put back after a refused step.
    using Ticks = std::vector<std::pair<QPointer<QAbstractButton>, bool>>;
    Ticks ShownTicks() const;
    static void PutBack(const Ticks& ticks);

    // Button and tree handlers (public so that tests can press them).
    void OnBnClickedUpload();
    void OnBnClickedDownload();
    void OnBnClickedSelectAll();
    void OnBnClickedSave();
    void OnBnClickedOpen();
    void OnBnClickedDefaults();
    void OnTvnSelchangedTree();

    const std::vector<CMyDlgVP*>& ShownPages() const { return m_ShownPages; }
    CMyDlgVP* Page(ConfigPageId id) const;
    QTreeWidget* Tree() const { return m_Tree; }
    CMyProgressCtrl* Progress() const { return m_Progress; }
    QLabel* StatusLine() const { return m_Status; }
    QLabel* DownloadNotice() const { return m_Notice; }
    QPushButton* UploadButton() const { return m_Upload; }
    QPushButton* DownloadButton() const { return m_Download; }
    QPushButton* SaveButton() const { return m_Save; }
    QPushButton* OpenButton() const { return m_Open; }
    QPushButton* SelectButton() const { return m_Select; }
    QPushButton* DefaultsButton() const { return m_Defaults; }

    // The select toggle's state; it lives for the whole run, across rebuilds.
    static bool s_AllSelected;

protected:
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The page a tree click chose while an operation ran: shown once it has ended.
    void ActivatePendingPage();
    // Runs operation as one device operation; false without running it when another one (or
    // the automation) is under way.
    bool Exclusive(const std::function<bool()>& operation);
    // The same with the transfer buttons off for its length (the buttons' handlers); a refusal
    // says so on the status line.
    void RunFromButton(const std::function<bool()>& operation);
    // Clears every written mark: a mark stands only on what this transfer writes.
    void BeginTransfer();
    bool Download(DownloadEnd* end = nullptr);
    // The line's upload ends with a store (its commit item).
    static bool UploadStores();
    bool UploadPages();
    bool ValidatePages();
    // The raws parameter files gave the page's ticked items, checked at their own values.
    bool ValidateFileRaws(CMyDlgVP* page);
    bool DownloadPages(DownloadEnd* end = nullptr);
    bool SaveParamFile();
    bool OpenParamFile();
    bool ApplyParamFileNow(const QString& path);
    bool ApplyParamRecord(const ParamFileRecord& record, const QString& path, ParamFileKind kind);
    bool LoadDefaultsFile();
    void RestoreOstraSensor(const ParamFileRecord& record);
    void SetStatus(const QString& text);
    // The note of a page that holds no device values and has ticked items (the first such),
    // or empty; a download's closing status carries it (values typed there are not sent).
    static QString PassedByNote(const std::vector<CMyDlgVP*>& pages);
    static QString WithNote(const QString& text, const QString& note);
    void BeginProgress(int steps);
    void CompleteProgress();
    // A failed or refused transfer: the status line says so and the bar starts over.
    bool Fail(int textId);
    // True while the pages and this tab's window are still those the operation began with.
    bool StillCurrent(unsigned buildGeneration, const PageGuard& guard) const;
    QString GroupName(CMyDlgVP* page, bool english) const;
    // Keeps the tree as wide as its lines need, as far as the page leaves room, unless the
    // technician has set its width.
    void FitTreeToLines();
    // Fits the tree once the events in hand are handled; while the technician types in an edit
    // of the page only when asked to (the edit left, a resize, a transfer).
    void QueueFit(bool evenWhileTyping);
    bool Typing() const;
    static int ItemCount(CMyDlgVP* page);
    static bool English();

    std::unique_ptr<ConfigPageSet> m_PageSet;
    std::vector<CMyDlgVP*> m_ShownPages;
    unsigned m_BuildGeneration = 0;
    CMyDlgVP* m_PendingPage = nullptr;

    QLabel* m_Heading = nullptr;
    QTreeWidget* m_Tree = nullptr;
    QWidget* m_Frame = nullptr;
    QVBoxLayout* m_FrameLayout = nullptr;
    QScrollArea* m_Scroller = nullptr;
    QSplitter* m_Splitter = nullptr;
    int m_ChosenTreeWidth = 0;  // set by dragging the splitter; 0: fitted to the lines
    bool m_Fitting = false;
    bool m_FitQueued = false;
    QMetaObject::Connection m_FocusWatch;
    bool m_FitEvenWhileTyping = false;
    QLabel* m_Status = nullptr;
    QLabel* m_Notice = nullptr;
    CMyProgressCtrl* m_Progress = nullptr;
    QPushButton* m_Upload = nullptr;
    QPushButton* m_Download = nullptr;
    QPushButton* m_Save = nullptr;
    QPushButton* m_Open = nullptr;
    QPushButton* m_Select = nullptr;
    QPushButton* m_Defaults = nullptr;
    QTimer* m_HideNotice = nullptr;
};
