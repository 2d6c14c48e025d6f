#include "PageTour.h"

#include "app/TessarinDlg.h"
#include "config/ConfigGlobals.h"
#include "framework/ConfigPageBase.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QSignalBlocker>

namespace pagetour {

void SettleLayouts()
{
    // Posted events only (showing children added to a shown page, layout requests, which post
    // further requests below them): a few rounds reach the leaves. Timers do not run.
    // A frame that follows its page's needs (framework/PageFrame.h) adds a few rounds.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
    // Item views lay their items out on a timer; do it now, scroll bars included.
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
            view->doItemsLayout();
    // A view's new width (the tree fitted to its lines) lays out what is beside it.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

void BuildModelPages(CTessarinDlg& dlg, int series, int model, int version)
{
    const SeriesRecord& s = g_SeriesList.at(std::size_t(series));
    const ModelRecord& m = s.models.at(std::size_t(model));
    // The lists as the technician left them; without the signals, which would scan the ports.
    ModelSelectDlg& select = dlg.ModelSelect();
    if (select.SeriesList() && select.ModelList()) {
        const QSignalBlocker quietSeries(select.SeriesList());
        const QSignalBlocker quietModels(select.ModelList());
        select.SeriesList()->setCurrentRow(series);
        select.ModelList()->clear();
        const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
        for (const ModelRecord& listed : s.models)
            select.ModelList()->addItem(english ? listed.modelNameEng : listed.modelName);
        select.ModelList()->setCurrentRow(model);
    }
    g_Selection.seriesIndex = series;
    g_Selection.modelIndex = model;
    g_Selection.seriesName = s.SeriesName;
    g_Selection.modelName = m.modelName;
    g_Selection.version = m.versions.at(std::size_t(version));
    select.update();

    if (dlg.Config().IsCreated()) {
        dlg.Config().ClearPages();
        dlg.Config().BuildPages();
    }
    if (dlg.Setting().IsCreated()) {
        dlg.Setting().DestroyCurrentPage();
        dlg.Setting().ShowModelPage();
    }
    if (dlg.Debug().IsCreated()) {
        dlg.Debug().DestroyPages();
        dlg.Debug().ShowModelPages();
    }
    if (dlg.Monitor().IsCreated()) {
        dlg.Monitor().DestroyCurrentPage();
        dlg.Monitor().ShowModelPage();
    }
    if (dlg.AutoSet().IsCreated()) {
        dlg.AutoSet().DestroyPages();
        dlg.AutoSet().CreatePages();
    }
    dlg.TabCtrl().m_TabLock = 0;
}

void VisitPages(CTessarinDlg& dlg, const std::function<void(const Stop&)>& visit)
{
    const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i) {
        const TabRecord& tab = g_FrameInfo.tabs[i];
        dlg.SelectTab(int(i));
        if (tab.page == &dlg.Config()) {
            for (CMyDlgVP* page : dlg.Config().ShownPages()) {
                dlg.Config().ShowOnlyPage(page);
                SettleLayouts();
                visit({tab.name, english ? page->m_Group.m_NameEn : page->m_Group.m_NameCn,
                       tab.page});
            }
            continue;
        }
        SettleLayouts();
        visit({tab.name, QString(), tab.page});
    }
    dlg.SelectTab(0);
}

void FillValues(CTessarinDlg& dlg, const Stop& stop)
{
    for (QLineEdit* edit : stop.shown->findChildren<QLineEdit*>()) {
        // The edit of a combo or a spin box is its control's part.
        const QObject* owner = edit->parent();
        if (qobject_cast<const QComboBox*>(owner) || qobject_cast<const QAbstractSpinBox*>(owner))
            continue;
        if (edit->isVisible() && edit->text().isEmpty())
            edit->setText(QString::fromLatin1(kSampleValue));
    }
    if (stop.shown != &dlg.Config())
        return;
    for (CMyDlgVP* page : dlg.Config().ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items) {
            if (!item->m_pCombo)
                continue;
            QString widest;
            const QFontMetrics metrics = dlg.Config().Tree()->fontMetrics();
            for (int i = 0; i < item->m_pCombo->count(); ++i)
                if (metrics.horizontalAdvance(item->m_pCombo->itemText(i)) > metrics.horizontalAdvance(widest))
                    widest = item->m_pCombo->itemText(i);
            item->SetTreeText(TreeLineText(item->m_Caption, widest + item->UnitText()));
        }
}

QString FileNamePart(const QString& text)
{
    QString part;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            part += c;
        else if (!part.endsWith(QLatin1Char('_')))
            part += QLatin1Char('_');
    }
    while (part.endsWith(QLatin1Char('_')))
        part.chop(1);
    return part;
}

}  // namespace pagetour
