// A technician's day over every tab, played at random from a seed against one simulated unit of
// a register temperature line (Brennik-R, Nimbo-R, Dorsalo-R) in "Factory", "Test" or "User":
// configuration values typed as people type them (select all, a double-clicked word, a sign or
// point first, a backspace, a paste), lists changed, uploads, the defaults button, files saved
// and opened again, the monitoring page's range recalibration (one point or both, ticked or
// not), calibration set points, the accuracy calculator, flow steps, remote commands (some
// missing a field, some cut short) and the language switch.
//
// The judge after every step is the unit's stored image (StoredImageJudge.h): every rule the
// configuration pages apply holds for what it keeps, and every value a step reported stored is
// stored as the page converts the text the technician typed. A typed text the edit does not end
// up holding, when it is a well-formed number, fails too (a key dropped without a word).
//
// Fixed seeds run by default; TESSARIN_DAYS_COUNT=N plays N more from TESSARIN_DAYS_FIRST
// (default: from the clock), TESSARIN_DAYS_STEPS sets a day's steps, TESSARIN_DAYS_VERBOSE=1 prints
// every day's steps. A failure prints its seed,
// release, model and steps; TESSARIN_DAYS_COUNT=1 TESSARIN_DAYS_FIRST=S plays it again.
#include "AutomationFixture.h"
#include "StoredImageJudge.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "config/SensorRecords.h"
#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "framework/SetPointObjects.h"
#include "framework/UnitTables.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/common/RegisterItems.h"
#include "lines/common/RegisterMonitorItems.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"
#include "lines/nimbo/MonitorNimboDlg.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/WindowMessages.h"
#include "tabs/ConfigDlg.h"
#include "tabs/DebugDlg.h"
#include "tabs/DebugOstraCalculatorDlg.h"
#include "tabs/MonitorDlg.h"
#include "tabs/SettingDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace technician_days {

using stored_judge::Accepted;
using stored_judge::JudgedLine;

constexpr std::size_t kImageBytes = 0x200;

struct DayModel
{
    const char* prefix;  // English model name
    JudgedLine line;
};

constexpr DayModel kModels[] = {
    {"Brennik-R ", JudgedLine::Brennik},
    {"Nimbo-R ", JudgedLine::Nimbo},
    {"Dorsalo-R ", JudgedLine::Dorsalo},
};
constexpr const char* kReleases[] = {"Factory", "Test", "User"};

// The failures the running test has recorded so far.
int FailureParts()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

int EnvInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

std::unique_ptr<devsim::RegisterMapDevice> MakeDevice(JudgedLine line, const QString& ports)
{
    switch (line) {
    case JudgedLine::Brennik: return std::make_unique<devsim::BrennikDevice>(ports, AutomationFixture::kOstraCom);
    case JudgedLine::Nimbo: return std::make_unique<devsim::NimboDevice>(ports, AutomationFixture::kOstraCom);
    case JudgedLine::Dorsalo: return std::make_unique<devsim::DorsaloDevice>(ports, AutomationFixture::kOstraCom);
    }
    return nullptr;
}

// How the technician brings a text into an edit.
enum class Typing { SelectAllAndType, DoubleClickWord, SignOrPointFirst, Backspace, Paste };

const char* TypingName(Typing typing)
{
    switch (typing) {
    case Typing::SelectAllAndType: return "select all, type";
    case Typing::DoubleClickWord: return "double-click a word, type";
    case Typing::SignOrPointFirst: return "sign or point first";
    case Typing::Backspace: return "type one more, backspace";
    case Typing::Paste: return "paste";
    }
    return "";
}

// Whether a text is a number as a technician writes one (sign, digits, one point).
bool WellFormed(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

// Whether an item's key filter must let the whole text be typed: a number of the filter's own
// kind (digits only where it takes digits, no point where it takes integers).
bool FilterTakes(unsigned char filter, const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$")), integer(QStringLiteral("^-?\\d+$"));
    switch (filter) {
    case kFilterSignedDecimal: return WellFormed(text);
    case kFilterSignedInteger: return integer.match(text).hasMatch();
    case kFilterDigits: return digits.match(text).hasMatch();
    default: return false;
    }
}

// Brings text into the edit as typing says; returns the text the technician meant the edit to
// hold (a double-clicked word is replaced within the rest of the text).
QString TypeInto(QLineEdit* edit, const QString& text, Typing typing, int wordAt)
{
    edit->setFocus();
    switch (typing) {
    case Typing::SelectAllAndType:
    case Typing::SignOrPointFirst:
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        return text;
    case Typing::DoubleClickWord: {
        const int width = edit->fontMetrics().horizontalAdvance(edit->text());
        QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4 + width * wordAt / 100, edit->height() / 2));
        if (!edit->hasSelectedText()) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, text);
            return text;
        }
        QString meant = edit->text();
        meant.replace(edit->selectionStart(), edit->selectedText().size(), text);
        QTest::keyClicks(edit, text);
        return meant;
    }
    case Typing::Backspace:
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text + QStringLiteral("7"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        return text;
    case Typing::Paste:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        return text;
    }
    return text;
}

class Day
{
public:
    Day(unsigned seed, const DayModel& model, const char* release)
        : m_Seed(seed), m_Model(model), m_Release(release), m_Random(seed), f(QString::fromLatin1(release))
    {
        m_Device = MakeDevice(model.line, f.shell.installation.PortsFolder());
    }

    bool Remote() const { return QLatin1String(m_Release) != QLatin1String("User"); }

    // False when the day failed (its failures are recorded with the seed and the steps).
    bool Play(int steps)
    {
        const int failuresBefore = FailureParts();
        PlaySteps(steps, failuresBefore);
        return FailureParts() == failuresBefore;
    }

    void PlaySteps(int steps, int failuresBefore)
    {
        // This technician keeps a set point inside its limits: asked whether to use one outside
        // them, the answer is no.
        f.shell.boxes.OnShow([this](const RecordedBox& box) {
            if (box.buttons == MbButtons::YesNo && box.text.endsWith(LoadLangString(3184)))
                f.shell.boxes.Answer(MbAnswer::No);
        });
        ASSERT_TRUE(f.StartWithModel(QString::fromLatin1(m_Model.prefix))) << Trail();
        if (Remote())
            f.EnableRemote();
        ASSERT_TRUE(f.shell.ClickTabOf(&Tab()));
        Note("start");
        Judge();
        if (Pick(2) == 0) {
            Upload();
            Note("upload");
            OffersOnlyTheSensorsUnits();
            Judge();
        }
        for (int i = 0; i < steps && FailureParts() == failuresBefore; ++i) {
            const int kind = Pick(100);
            if (kind < 34)
                TypeConfigValue();
            else if (kind < 40)
                ChooseListEntry();
            else if (kind < 46)
                UploadStep();
            else if (kind < 56)
                Recalibrate();
            else if (kind < 60)
                Defaults();
            else if (kind < 66)
                SaveOrOpen();
            else if (kind < 71)
                SetPoint();
            else if (kind < 76)
                Calculator();
            else if (kind < 83)
                FlowStep();
            else if (kind < 95)
                RemoteCommand();
            else
                SwitchLanguage();
            Judge();
        }
    }

    std::string Trail() const
    {
        std::ostringstream out;
        out << "seed " << m_Seed << ", " << m_Release << ", " << m_Model.prefix << "\n";
        for (std::size_t i = 0; i < m_Steps.size(); ++i)
            out << "  " << i << ": " << m_Steps[i] << "\n";
        return out.str();
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }
    template <class T>
    const T& PickOf(const std::vector<T>& from)
    {
        return from[std::size_t(Pick(int(from.size())))];
    }
    void Note(const QString& step) { m_Steps.push_back(step.toStdString()); }

    ConfigDlg& Tab() { return f.Dlg().Config(); }
    bool StatusDone() { return Tab().StatusLine()->text().startsWith(LoadLangString(3106)); }

    void Judge()
    {
        const auto breaches = stored_judge::JudgeStored(m_Model.line, m_Device->Memory().ReadStored(0, kImageBytes), m_Accepted);
        ASSERT_TRUE(breaches.empty()) << "after step " << m_Steps.size() - 1 << " the unit keeps what its pages refuse:\n"
                                      << stored_judge::BreachText(breaches).toStdString() << "\n"
                                      << Trail();
    }

    std::vector<CRegisterFloatItem*> FloatItems()
    {
        std::vector<CRegisterFloatItem*> items;
        for (CMyDlgVP* page : Tab().ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                if (auto* number = dynamic_cast<CRegisterFloatItem*>(item); number && TypeableEdit(*item))
                    items.push_back(number);
        return items;
    }

    std::vector<CConfigObjProcess*> ListItems()
    {
        std::vector<CConfigObjProcess*> items;
        for (CMyDlgVP* page : Tab().ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                if (!item->IsHidden() && item->m_pCombo && item->m_pCombo->isEnabled() && item->m_pCombo->count() > 0)
                    items.push_back(item);
        return items;
    }

    QString RegisterName(int address) const { return m_Device->RegisterName(unsigned(address)); }

    // The edges of the rules the pages state, the shown value and its negative, and a few
    // values anywhere: the texts a day types.
    QString AnyValue(const QString& shown)
    {
        const GraduationEntry& sensor = RegisterSensor();
        std::vector<double> edges = {0,    -0.5, 3,    3.5,  3.4,  4,     8,   7.9,  16,  16.1, 20,  23.5, 23.6,
                                     10,   10.1, -10,  -10.1, 20.1, -20,  -20.1, 0.1, 0.09, 4.1, -60, 100, 55};
        for (double limit : {double(sensor.min), double(sensor.max)})
            for (double delta : {-1.0, -0.5, 0.0, 0.5, 1.0})
                edges.push_back(limit + delta);
        edges.push_back(double(sensor.min) + double(sensor.rangeMin));
        edges.push_back(double(sensor.min) + double(sensor.rangeMin) - 1);
        bool ok = false;
        const double now = shown.toDouble(&ok);
        const int kind = Pick(6);
        if (kind == 0 && ok)
            return shown;
        if (kind == 1 && ok)
            return QString::number(-now);
        if (kind == 2)
            return QString::number(std::uniform_real_distribution<double>(-300, 1200)(m_Random), 'f', Pick(4));
        const double edge = PickOf(edges);
        return QString::number(edge, 'f', Pick(2) == 0 ? 0 : 1);
    }

    Typing AnyTyping(const QString& text)
    {
        Typing typing = static_cast<Typing>(Pick(5));
        if (typing == Typing::SignOrPointFirst && !(text.startsWith('-') || text.startsWith('.')))
            typing = Typing::SelectAllAndType;
        return typing;
    }

    // Types into an item, ticks it alone or all, downloads; a reported download is remembered
    // as the value the unit now holds.
    void TypeConfigValue()
    {
        const auto items = FloatItems();
        if (items.empty())
            return;
        CRegisterFloatItem* item = PickOf(items);
        QString text = AnyValue(item->m_pEdit->text());
        if (Pick(5) == 0 && !text.startsWith('-'))
            text = QStringLiteral(".") + text.section('.', -1).left(2);
        if (text == QStringLiteral("."))
            text = QStringLiteral(".5");
        const Typing typing = AnyTyping(text);
        const QString shownBefore = item->m_pEdit->text();
        const QString meant = TypeInto(item->m_pEdit, text, typing, Pick(100));
        const bool alone = Pick(3) != 0;
        Note(QStringLiteral("%1 \"%2\" -> %3 (%4), download %5")
                 .arg(item->m_Key, shownBefore, meant, QString::fromLatin1(TypingName(typing)), alone ? "alone" : "all"));
        if (FilterTakes(item->m_FilterKind, meant)) {
            ASSERT_EQ(item->m_pEdit->text(), meant) << "the edit does not hold what was typed\n" << Trail();
        }
        emit item->m_pEdit->editingFinished();
        // The text the edit already showed stands for the value read or written there, which
        // its digits may only round: the page writes that value back, and the day claims none.
        Download(alone ? item : nullptr, item->m_pEdit->text() == shownBefore ? nullptr : item);
    }

    // Downloads the one item or every item; a value typed in this step (edited) is claimed as
    // its text was when the download took it (the page shows it in its format afterwards; an
    // item left as shown writes what was read, which its text only rounds).
    void Download(CConfigObjProcess* alone, CRegisterFloatItem* edited = nullptr)
    {
        const QString typed = edited ? edited->m_pEdit->text() : QString();
        f.shell.boxes.Clear();
        if (alone) {
            Tab().SelectOnly(alone);
        } else {
            for (CMyDlgVP* page : Tab().ShownPages())
                page->SelectAll(true);
        }
        Tab().DownloadButton()->click();
        const bool done = StatusDone();
        Note(QStringLiteral("  %1%2").arg(done ? "done" : "not done",
                                          f.shell.boxes.Count() ? QStringLiteral(": ") + f.shell.boxes.Last().text : QString()));
        if (!done)
            return;
        // Every item's text went: what the day claimed of the others may have changed with them.
        if (!alone)
            m_Accepted.Forget();
        if (edited)
            Remember(edited, typed, true);
    }

    void ChooseListEntry()
    {
        const auto items = ListItems();
        if (items.empty())
            return;
        CConfigObjProcess* item = PickOf(items);
        QComboBox* combo = item->m_pCombo;
        const int index = Pick(combo->count());
        Note(QStringLiteral("%1 \"%2\" -> \"%3\"").arg(item->m_Key, combo->currentText(), combo->itemText(index)));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        Download(Pick(2) == 0 ? item : nullptr);
        // A list changes what the values mean (a unit, a sensor): the day no longer claims them.
        if (StatusDone())
            m_Accepted.Forget();
    }

    bool Upload()
    {
        for (CMyDlgVP* page : Tab().ShownPages())
            page->SelectAll(true);
        Tab().UploadButton()->click();
        return Tab().StatusLine()->text() == LoadLangString(3102);
    }

    void UploadStep()
    {
        const bool done = Upload();
        Note(QStringLiteral("upload %1").arg(done ? "done" : "not done"));
        if (done)
            OffersOnlyTheSensorsUnits();
    }

    // After an upload the PV unit list offers the units of the quantity of the sensor read, and
    // nothing else.
    void OffersOnlyTheSensorsUnits()
    {
        const QString sensorUnit = RegisterSensor().unit;
        CConfigObjProcess* unit = Tab().FindParameter(QStringLiteral("pvUnit"));
        if (!unit || !unit->m_pCombo || QuantityOfUnit(sensorUnit) == UnitQuantity::None)
            return;
        for (int i = 0; i < unit->m_pCombo->count(); ++i)
            EXPECT_TRUE(SameQuantity(unit->m_pCombo->itemText(i), sensorUnit))
                << "the upload of a " << RegisterSensor().strDisplay.toStdString() << " unit offers "
                << unit->m_pCombo->itemText(i).toStdString() << "\n" << Trail();
    }

    void Defaults()
    {
        f.shell.boxes.Clear();
        Tab().DefaultsButton()->click();
        Note(QStringLiteral("defaults button%1").arg(f.shell.boxes.Count() ? QStringLiteral(": ") + f.shell.boxes.Last().text : QString()));
        if (Pick(2) == 0) {
            Download(nullptr);
            if (StatusDone())
                m_Accepted.Forget();
        }
    }

    void SaveOrOpen()
    {
        const QString file = f.shell.installation.Path(QStringLiteral("day%1.xml").arg(m_Files.size()));
        const bool open = !m_Files.empty() && Pick(2) == 0;
        const QString chosen = open ? PickOf(m_Files) : file;
        const FileDialogHandler previous = SetFileDialogHandler([&chosen](QWidget*, const FileDialogRequest&) { return chosen; });
        f.shell.boxes.Clear();
        QTest::mouseClick(open ? Tab().OpenButton() : Tab().SaveButton(), Qt::LeftButton);
        SetFileDialogHandler(previous);
        Note(QStringLiteral("%1 %2%3").arg(open ? "Open" : "Save", chosen.section('/', -1),
                                           f.shell.boxes.Count() ? QStringLiteral(": ") + f.shell.boxes.Last().text : QString()));
        if (!open) {
            m_Files.push_back(file);
            return;
        }
        if (Pick(3) != 0)
            Download(nullptr);
    }

    template <class Page>
    bool RecalibrateOn(MonitorDlg& tab)
    {
        auto* page = dynamic_cast<Page*>(tab.CurrentPage());
        if (!page)
            return false;
        CSetObjProcess* points[2] = {&page->m_CaliTemUpper, &page->m_CaliTemLower};
        const int ticks = 1 + Pick(3);  // upper, lower or both
        QStringList said;
        QString values[2];
        for (int i = 0; i < 2; ++i) {
            CSetObjProcess* point = points[i];
            const bool ticked = (ticks >> i) & 1;
            if (point->m_pSelectBox)
                point->m_pSelectBox->setChecked(ticked);
            if (Pick(3) != 0 && point->m_pEdit && point->m_pEdit->isEnabled() && !point->m_pEdit->isReadOnly()) {
                const QString text = AnyValue(point->m_pEdit->text());
                const Typing typing = AnyTyping(text);
                const QString meant = TypeInto(point->m_pEdit, text, typing, Pick(100));
                said << QStringLiteral("%1 %2 \"%3\" (%4)").arg(i ? "lower" : "upper", ticked ? "ticked" : "unticked", meant,
                                                                QString::fromLatin1(TypingName(typing)));
                if (WellFormed(meant)) {
                    EXPECT_EQ(point->m_pEdit->text(), meant) << "the point's edit does not hold what was typed\n" << Trail();
                }
            } else {
                said << QStringLiteral("%1 %2 as shown \"%3\"").arg(i ? "lower" : "upper", ticked ? "ticked" : "unticked",
                                                                   point->m_pEdit ? point->m_pEdit->text() : QString());
            }
            values[i] = point->m_pEdit ? point->m_pEdit->text() : QString();
        }
        f.shell.boxes.Clear();
        const std::size_t writesBefore = m_Device->Writes().size();
        if (page->SaveButton())
            page->SaveButton()->click();
        const bool wrote = m_Device->Writes().size() > writesBefore;
        Note(QStringLiteral("monitoring Save: %1%2").arg(said.join(QStringLiteral(", ")),
                                                         f.shell.boxes.Count() ? QStringLiteral(": ") + f.shell.boxes.Last().text
                                                                               : QStringLiteral(" (no message)")));
        if (f.shell.boxes.Count() == 0 && wrote) {
            for (int i = 0; i < 2; ++i)
                if ((ticks >> i) & 1) {
                    bool ok = false;
                    const float value = values[i].toFloat(&ok);
                    if (ok)
                        m_Accepted.floats[QString::fromLatin1(i ? "TemLower" : "TemUpper")] = value;
                }
        } else if (wrote) {
            m_Accepted.floats.erase(QStringLiteral("TemUpper"));
            m_Accepted.floats.erase(QStringLiteral("TemLower"));
        }
        return true;
    }

    void Recalibrate()
    {
        MonitorDlg& tab = f.Dlg().Monitor();
        if (!f.shell.ClickTabOf(&tab))
            return;
        bool found = false;
        switch (m_Model.line) {
        case JudgedLine::Brennik: found = RecalibrateOn<MonitBrennikValueDlg>(tab); break;
        case JudgedLine::Nimbo: found = RecalibrateOn<MonitNimboValueDlg>(tab); break;
        case JudgedLine::Dorsalo: found = RecalibrateOn<MonitDorsaloValueDlg>(tab); break;
        }
        if (!found)
            Note(QStringLiteral("monitoring tab: no range points"));
        f.shell.ClickTabOf(&Tab());
    }

    // A calibration set point typed as the technician types: its edit holds what was typed.
    void SetPoint()
    {
        SettingDlg& tab = f.Dlg().Setting();
        if (!f.shell.ClickTabOf(&tab) || !tab.CurrentPage()) {
            Note(QStringLiteral("calibration tab: none"));
            f.shell.ClickTabOf(&Tab());
            return;
        }
        std::vector<QLineEdit*> edits;
        for (QLineEdit* edit : tab.CurrentPage()->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
                edits.push_back(edit);
        if (!edits.empty()) {
            QLineEdit* edit = PickOf(edits);
            const QString text = AnyValue(edit->text());
            const Typing typing = AnyTyping(text);
            const QString before = edit->text();
            const QString meant = TypeInto(edit, text, typing, Pick(100));
            Note(QStringLiteral("set point \"%1\" -> %2 (%3)").arg(before, meant, QString::fromLatin1(TypingName(typing))));
            if (WellFormed(meant) && edit->validator() == nullptr && edit->maxLength() >= meant.size()) {
                EXPECT_EQ(edit->text(), meant) << "the set point's edit does not hold what was typed\n" << Trail();
            }
        }
        f.shell.ClickTabOf(&Tab());
    }

    // The accuracy calculator's upload: its limits are the unit's range in the figures' unit.
    void Calculator()
    {
        DebugDlg& tab = f.Dlg().Debug();
        if (!f.shell.ClickTabOf(&tab)) {
            Note(QStringLiteral("debug tab: none"));
            return;
        }
        auto* calculator = dynamic_cast<CDebugOstraCalculatorDlg*>(tab.CurrentCalculator());
        if (!calculator || !calculator->m_Upload) {
            Note(QStringLiteral("calculator: none"));
            f.shell.ClickTabOf(&Tab());
            return;
        }
        f.shell.boxes.Clear();
        const bool done = calculator->OnBnClickedUploadInfo();
        Note(QStringLiteral("calculator upload %1, unit %2, limits %3..%4%5")
                 .arg(done ? "done" : "not done", calculator->Unit(), calculator->m_InputLow->text(), calculator->m_InputHigh->text(),
                      f.shell.boxes.Count() ? QStringLiteral(": ") + f.shell.boxes.Last().text : QString()));
        if (done && !calculator->Unit().isEmpty()) {
            // The device's range, read from its image, in the calculator's unit.
            const auto image = m_Device->Memory().ReadStored(0, kImageBytes);
            const auto breaches = stored_judge::JudgeStored(m_Model.line, image);
            const auto unitDef = stored_judge::RegisterNamed(m_Model.line, "PvUnit");
            const auto upperDef = stored_judge::RegisterNamed(m_Model.line, "TemUpper");
            // A calculator whose figures are typed (Dorsalo) reads no range: nothing to compare.
            if (breaches.empty() && unitDef && upperDef && !calculator->m_InputHigh->text().isEmpty()) {
                const UnitCodeTable& table = m_Model.line == JudgedLine::Nimbo ? ConverterUnitCodesWithoutCurrent() : RegisterPvUnitCodes();
                const QString pvUnit = UnitCodeText(table, image[unitDef->address]);
                double inCalculator = 0;
                const float upper = m_Device->Memory().StoredFloat(upperDef->address);
                bool ok = false;
                const double shown = calculator->m_InputHigh->text().toDouble(&ok);
                EXPECT_TRUE(SameQuantity(pvUnit, calculator->Unit())) << pvUnit.toStdString() << " / " << calculator->Unit().toStdString() << "\n" << Trail();
                if (ok && ConvertUnit(upper, pvUnit, calculator->Unit(), &inCalculator)) {
                    EXPECT_NEAR(shown, inCalculator, 0.01 + std::abs(inCalculator) * 1e-4)
                        << "the calculator's upper limit is not the unit's range in " << calculator->Unit().toStdString() << "\n" << Trail();
                }
            }
        }
        f.shell.ClickTabOf(&Tab());
    }

    QString AnyKey()
    {
        const auto items = FloatItems();
        return items.empty() ? QStringLiteral("TemUpper") : PickOf(items)->m_Key;
    }

    void FlowStep()
    {
        const QString key = AnyKey();
        CConfigObjProcess* item = Tab().FindParameter(key);
        const QString text = AnyValue(item && item->m_pEdit ? item->m_pEdit->text() : QString());
        const std::string utf8 = text.toStdString(), target = key.toStdString();
        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", target.c_str(), utf8.c_str())};
        f.Dlg().Assistant().m_StepResult = 0;
        SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
        const int code = f.Dlg().Assistant().m_StepResult;
        Note(QStringLiteral("flow step %1 := %2, code %3").arg(key, text).arg(code));
        Remember(item, text, code == STEP_OK_DATA);
    }

    void Remember(CConfigObjProcess* item, const QString& text, bool stored)
    {
        auto* number = dynamic_cast<CRegisterFloatItem*>(item);
        if (!stored || !number)
            return;
        bool ok = false;
        const float value = text.toFloat(&ok);
        const QString name = RegisterName(number->m_Address);
        if (ok && !name.isEmpty())
            m_Accepted.floats[name] = value;
    }

    void RemoteCommand()
    {
        if (!Remote()) {
            UploadStep();
            return;
        }
        const QString key = AnyKey();
        const std::string target = key.toStdString();
        const int kind = Pick(6);
        std::string xml;
        QString value;
        switch (kind) {
        case 0:
            xml = StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"}, {"targetObject", target.c_str()}});
            break;
        case 1:
            xml = StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"}, {"targetObject", target.c_str()}});
            break;
        case 2: {
            const std::string wait = Pick(2) ? "1e3" : "500ms";
            xml = StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", wait.c_str()}});
            break;
        }
        case 3: {
            CConfigObjProcess* item = Tab().FindParameter(key);
            value = AnyValue(item && item->m_pEdit ? item->m_pEdit->text() : QString());
            const std::string utf8 = value.toStdString();
            xml = StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"}, {"targetObject", target.c_str()}, {"valueRecv", utf8.c_str()}});
            xml = xml.substr(0, xml.size() / 2 + std::size_t(Pick(int(xml.size() / 2))));
            break;
        }
        default: {
            CConfigObjProcess* item = Tab().FindParameter(key);
            value = AnyValue(item && item->m_pEdit ? item->m_pEdit->text() : QString());
            const std::string utf8 = value.toStdString();
            xml = StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"}, {"targetObject", target.c_str()}, {"valueRecv", utf8.c_str()}});
            break;
        }
        }
        const auto before = m_Device->Memory().ReadStored(0, kImageBytes);
        const auto reply = f.Command(ToAnsi(QString::fromStdString(xml)), 30000);
        const int code = reply ? ReplyField(*reply, "statusCode").toInt() : -1;
        Note(QStringLiteral("remote %1 %2 \"%3\"%4: %5")
                 .arg(kind == 0 ? "no value" : kind == 1 ? "upload" : kind == 2 ? "wait" : kind == 3 ? "cut short" : "download", key, value,
                      kind == 3 ? QStringLiteral(" (%1 bytes)").arg(xml.size()) : QString())
                 .arg(code));
        if (kind == 0 || kind == 2) {
            EXPECT_EQ(code, STEP_BAD_DATA) << "a command without its value or with no whole number\n" << Trail();
            EXPECT_EQ(m_Device->Memory().ReadStored(0, kImageBytes), before) << "a refused command wrote\n" << Trail();
        }
        if (kind >= 4)
            Remember(Tab().FindParameter(key), value, code == STEP_OK_DATA);
        // A datagram cut short may still carry a whole value: whatever it stored, the day claims
        // nothing of that item.
        if (kind == 3 && code == STEP_OK_DATA)
            if (auto* number = dynamic_cast<CRegisterFloatItem*>(Tab().FindParameter(key)))
                m_Accepted.floats.erase(RegisterName(number->m_Address));
    }

    void SwitchLanguage()
    {
        f.Dlg().ModelSelect().OnBnClickedLanguage();
        Note(QStringLiteral("language switched"));
        f.shell.ClickTabOf(&Tab());
    }

    unsigned m_Seed;
    DayModel m_Model;
    const char* m_Release;
    std::mt19937 m_Random;
    SleepShortened m_Fast;

public:
    AutomationFixture f;

private:
    std::unique_ptr<devsim::RegisterMapDevice> m_Device;
    Accepted m_Accepted;
    std::vector<std::string> m_Steps;
    std::vector<QString> m_Files;
};

bool PlayDay(unsigned seed, int steps)
{
    const DayModel& model = kModels[seed % std::size(kModels)];
    const char* release = kReleases[(seed / std::size(kModels)) % std::size(kReleases)];
    Day day(seed, model, release);
    const bool passed = day.Play(steps);
    if (EnvInt("TESSARIN_DAYS_VERBOSE", 0))
        std::cout << day.Trail();
    if (passed)
        return true;
    std::cerr << "technician day failed; replay with TESSARIN_DAYS_COUNT=1 TESSARIN_DAYS_FIRST=" << seed << "\n";
    return false;
}

}  // namespace technician_days

using namespace technician_days;

// The recorded seeds: each of the three models in each release.
class TechnicianDay : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(TechnicianDay, KeepsWhatThePagesAccept)
{
    PlayDay(GetParam(), EnvInt("TESSARIN_DAYS_STEPS", 14));
}

INSTANTIATE_TEST_SUITE_P(Recorded, TechnicianDay, ::testing::Range(5000u, 5009u));

// A day that reaches a rule the recorded ones seldom reach: the monitoring page's lower point
// saved alone (378.37) while the upper one's edit shows 849.0 and the unit holds 246.5; judged
// against the edit, the unit would keep an inverted range.
TEST(TechnicianDayGuards, ALoneMonitoringPointMeetsTheLimitTheUnitHolds)
{
    EXPECT_TRUE(PlayDay(7023, 24));
}

// A day that chooses a sensor of another quantity (0～400Ω; its download refused) and then
// uploads the Pt100 unit: the PV unit list must follow the sensor read, not the one chosen.
TEST(TechnicianDayGuards, AnUploadOffersTheUnitsOfTheSensorRead)
{
    EXPECT_TRUE(PlayDay(7107, 8));
}

// Days the long runs found failing on a rule of the configuration pages themselves: a value
// downloaded alone (or by a remote command) is checked against its partner's edit text, not
// what the unit holds, so the unit was left holding what its page refuses.
//   6111 Brennik-R, 6221 Dorsalo-R: the PV unit alone (℃ to K) leaves the range 0..100 in K,
//        below the Pt100's -200 ℃ (the unit keeps the numbers of its range).
//   6005, 6125 Dorsalo-R: OutMax alone before any upload (the edits empty) goes below the
//        unit's OutHigh 20.
//   6120 Brennik-R: OutLow 0.1 alone beside a refused OutMin text "-3.8" (the unit holds 3.8).
//   6251 Dorsalo-R: a remote OutMax 8.0 below the unit's OutHigh 20.
//   6084 Brennik-R: TemUpper 0.0 alone right after the start: the range 0..0.
//   6062 Dorsalo-R: the sensor 0～400Ω alone right after the start, the unit's PV unit ℃ and
//        never read.
//   6294 Brennik-R: a remote TemUpper 851 judged in the unit R the page shows after a refused
//        download, stored as 851 ℃ (the unit holds ℃; Pt100 ends at 850 ℃).
//   9072 Brennik-R: the monitoring page's Save stores the range -10..20; TemLower 20.1 alone
//        was judged against the upper limit the configuration page had read before it (100).
TEST(TechnicianDayFound, PartnersCountAsTheUnitHoldsThem)
{
    for (const unsigned seed : {6111u, 6221u, 6005u, 6125u, 6120u, 6251u, 6084u, 6062u, 6294u, 9072u})
        EXPECT_TRUE(PlayDay(seed, 40)) << seed;
}

// Days the long run found failing on the monitoring page's own pair check, judged in the unit
// its points were labelled with when the page was built, not the PV unit the unit holds:
//   8449 Nimbo-R, User: PV unit ℉ downloaded, then the monitoring page's Save of the upper point
//        10 beside the held lower 0: 0..10 ℉ (5.6 ℃) stored under the Pt100's 10 ℃ span.
TEST(TechnicianDayFound, MonitoringPairSpanInThePvUnit)
{
    for (const unsigned seed : {8449u})
        EXPECT_TRUE(PlayDay(seed, 24)) << seed;
}

TEST(TechnicianDayMore, SeedsFromTheEnvironment)
{
    const int count = EnvInt("TESSARIN_DAYS_COUNT", 0);
    if (count <= 0)
        GTEST_SKIP() << "TESSARIN_DAYS_COUNT=N plays N days";
    const auto clock = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    const unsigned first = static_cast<unsigned>(EnvInt("TESSARIN_DAYS_FIRST", int(clock)));
    const int steps = EnvInt("TESSARIN_DAYS_STEPS", 24);
    std::vector<unsigned> failed;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = first + unsigned(i);
        if (!PlayDay(seed, steps))
            failed.push_back(seed);
    }
    std::cout << count << " days from seed " << first << ", " << steps << " steps each, " << failed.size() << " failed:";
    for (unsigned seed : failed)
        std::cout << " " << seed;
    std::cout << std::endl;
}
