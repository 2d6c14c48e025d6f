#pragma once
// The layout builder: a page declares its items in order and gets, per item, a row with the
// select box (captioned with the item's language string), the value control, the unit label,
// the written mark and the hint, bound to the item and appended to the page's group. Page code
// then holds only what is particular to it: keys, captions, registers, conversions, checks.
//
//     PageLayout layout(this);
//     layout.Add(m_DevType, {"DevType", 3153, ItemControl::Edit, kFilterReadOnly});
//     layout.Add(m_DevID, {"DevID", 3154, ItemControl::Edit, kFilterDigits});
//     layout.Add(m_Commit, {"DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal});
//     SelectAll(true);
#include "framework/ParamObjects.h"
#include "framework/SetPointObjects.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class QComboBox;
class QGridLayout;
class QWidget;
class CMyDlgVP;
class CMySettingDlgVP;
class CMyDebugGetParaDlgVP;

enum class ItemControl { Edit, Combo, Date, Hidden };

struct ItemDecl
{
    ItemDecl(QString key_, int captionId_, ItemControl control_ = ItemControl::Edit,
             unsigned char filter_ = kFilterNone, QString unit_ = QString(), int hintId_ = 0)
        : key(std::move(key_)), captionId(captionId_), control(control_), filter(filter_),
          unit(std::move(unit_)), hintId(hintId_)
    {
    }
    // A combo's list; a combo item keeps it (CObjComboProcess::Entries) for parameter files.
    ItemDecl& ListEntries(std::vector<ListEntry> list) { entries = std::move(list); return *this; }
    // Texts that read alike in both languages.
    ItemDecl& Entries(const QStringList& list)
    {
        entries.assign(list.begin(), list.end());
        return *this;
    }
    ItemDecl& ReadOnly() { readOnly = true; return *this; }
    ItemDecl& NoSelectBox() { selectBox = false; return *this; }
    // A read-back row's label as a literal text ("CH1：300.1Ω"); the caption stays the
    // language string of the failure status.
    ItemDecl& Label(QString text) { label = std::move(text); return *this; }

    QString key;
    int captionId = 0;  // language string; 0 leaves the caption " "
    ItemControl control = ItemControl::Edit;
    unsigned char filter = kFilterNone;
    QString unit;       // unit label text; empty: no unit label
    int hintId = 0;     // language string of the hint; 0: no hint label
    std::vector<ListEntry> entries;  // the list of a combo
    bool readOnly = false;  // read-only edit style (the device fills it)
    bool selectBox = true;  // false: the item always takes part (no select box)
    QString label;          // read-back rows: the row label; empty: the caption
};

struct SetPointDecl
{
    SetPointDecl(QString key_, int captionId_, unsigned char filter_ = kFilterSignedDecimal,
                 QString unit_ = QString(), int buttonTextId_ = 0)
        : key(std::move(key_)), captionId(captionId_), filter(filter_), unit(std::move(unit_)),
          buttonTextId(buttonTextId_)
    {
    }
    SetPointDecl& Ranges(QStringList list) { ranges = std::move(list); return *this; }
    // The action button with a literal caption ("CH1:4mA"); the page may change it later
    // (CSetObjProcess::SetButtonText).
    SetPointDecl& Button(QString text) { buttonText = std::move(text); return *this; }
    // A range combo that this point shares with the other points of its channel
    // (PageLayout::NewRangeCombo); it sits in the row of the first of them.
    SetPointDecl& SharedRange(QComboBox* combo) { sharedRange = combo; return *this; }

    QString key;
    int captionId = 0;
    unsigned char filter = kFilterSignedDecimal;
    QString unit;          // unit label (first companion)
    int buttonTextId = 0;  // action button (third companion) captioned by a language string
    QString buttonText;    // ... or by a literal text; neither: no button
    QStringList ranges;    // a range combo of this point alone (second companion)
    QComboBox* sharedRange = nullptr;  // or one shared with other points
};

class PageLayout
{
public:
    // Lays rows out in a grid on page (the page's own grid when it has one, else a new one).
    explicit PageLayout(QWidget* page);

    // A configuration page: binds item to the page's group and tree, the key filter and the
    // tree update of the page.
    CConfigObjProcess& Add(CMyDlgVP* page, CConfigObjProcess& item, const ItemDecl& decl);
    // A monitored value of a calibration or monitoring page.
    CConfigObjProcess& AddValue(CMySettingDlgVP* page, CConfigObjProcess& item, const ItemDecl& decl);
    // A read-back row of a debug page: its label (the item's hint label), then the value edit.
    CConfigObjProcess& AddReadBack(CMyDebugGetParaDlgVP* page, CConfigObjProcess& item,
                                   const ItemDecl& decl);
    // The upload bar of a read-back page: progress bar, status line and the upload button
    // (captioned by the language string), bound to the page.
    void AddUploadBar(CMyDebugGetParaDlgVP* page, int buttonTextId);

    // A read-back row's label: pages relabel rows at run time and some items pick their
    // registers by what the label says.
    static void SetRowLabel(CConfigObjProcess& item, const QString& text);
    static QString RowLabel(const CConfigObjProcess& item);
    // A set point of a calibration or monitoring page.
    CSetObjProcess& AddSetPoint(CMySettingDlgVP* page, CSetObjProcess& point, const SetPointDecl& decl);

    // A range combo for the points of one channel, first entry selected, not laid out yet:
    // hand it to each of them with SetPointDecl::SharedRange. It is shown with its points and
    // never disabled when one of them is unticked.
    QComboBox* NewRangeCombo(const QStringList& ranges);

    // A title line spanning the row (a section of the page).
    void AddTitle(const QString& text);
    // A row of the page's own controls (buttons, a progress bar), one per column.
    void AddWidgets(std::initializer_list<QWidget*> widgets);
    QGridLayout* Grid() const { return m_Grid; }
    int Rows() const { return m_Row; }

    // Lays item out and binds it into group without any page wiring.
    CConfigObjProcess& Bind(CConfigObjProcess& item, const ItemDecl& decl, ParamGroup& group);

private:
    QWidget* m_Page;
    QGridLayout* m_Grid;
    int m_Row = 0;
};

// The written mark's text.
inline const QString kWrittenMark = QString::fromUtf8("√");
