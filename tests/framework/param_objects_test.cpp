/*
 * Checks parameter items as plain objects: a test builds an item, attaches the controls it needs,
 * sets m_Value or a widget, and calls the method under test. ShowValue carries m_Value to the
 * control and, given a tree item, to the tree line; FetchValue brings the control's content back.
 * ValidateValue and the range checks judge m_Value, not the widget, so typed text has to be
 * fetched before it is judged. Refusals appear as message boxes caught by the shared recorder,
 * whose count runs on until Clear is called.
 */
#include "FrameworkTestSupport.h"

#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "support/MessageBoxRecorder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

class ParamObjects : public LanguageFixture
{
protected:
    // Declared before the page, so the recorder outlives it when the fixture is torn down.
    MessageBoxRecorder boxes;
    // Parent of the widgets that tests create on the stack. Those are destroyed first and leave
    // the parent's child list, so the page does not delete them a second time.
    QWidget page;
};

// The limits come as numbers for comparing and again as texts for the message, upper one first in
// both pairs.
TEST_F(ParamObjects, ConfigRangeCheckBoundsAndMessage)
{
    CObjEditProcess item;
    QLabel unit(QStringLiteral("mA"), &page);
    item.m_Caption = QStringLiteral("OutHigh");
    item.m_pUnit = &unit;
    // The message puts the lower bound first, the reverse of the argument order: caption, 3185,
    // then "-50", "-", "100", the unit label's text and 3186.
    const QString outOfRange = QStringLiteral("OutHigh") + LoadLangString(3185)
                               + QStringLiteral("-50-100mA") + LoadLangString(3186);
    struct Case { const char* value; bool passes; };
    // Both bounds belong to the range, so 100 and -50 pass while 100.01 and -50.5 fail. Blanks
    // around a number are accepted, as " 42.5 " shows.
    for (const Case& c : {Case{"100", true}, Case{"-50", true}, Case{" 42.5 ", true},
                          Case{"100.01", false}, Case{"-50.5", false},
                          // Text that is not wholly a number never counts as 0.
                          Case{"abc", false}, Case{"12abc", false}, Case{"-", false},
                          Case{"nan", false}, Case{"inf", false}}) {
        boxes.Clear();
        item.m_Value = QString::fromLatin1(c.value);
        EXPECT_EQ(item.CheckRange(100, -50, QStringLiteral("100"), QStringLiteral("-50")), c.passes)
            << c.value;
        if (c.passes) {
            EXPECT_EQ(boxes.Count(), 0u) << c.value;
        } else {
            // Stops the test here if no box came up, because the next lines read the last one.
            ASSERT_EQ(boxes.Count(), 1u) << c.value;
            EXPECT_EQ(boxes.Last().text, outOfRange);
            EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error"));
        }
    }
    boxes.Clear();
    // An empty value is refused with its own text, 3182, before any range wording comes in.
    item.m_Value.clear();
    EXPECT_FALSE(item.CheckRange(100, -50, QStringLiteral("100"), QStringLiteral("-50")));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, LoadLangString(3182));
}

TEST_F(ParamObjects, ConfigRangeCheckComparesInSinglePrecision)
{
    CObjEditProcess item;
    item.m_Value = QStringLiteral("3.6");
    // A bound the page keeps as a float (3.6f is a little below 3.6 in double precision).
    EXPECT_TRUE(item.CheckRange(15, double(3.6f), QStringLiteral("15"), QStringLiteral("3.6")));
    item.m_Value = QStringLiteral("15");
    EXPECT_TRUE(item.CheckRange(double(15.0f), 3.6, QStringLiteral("15"), QStringLiteral("3.6")));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ParamObjects, EditItemShowsFetchesAndRefusesEmpty)
{
    CObjEditProcess item;
    // Without an edit, showing and fetching report false and the control text is empty, so an item
    // may exist before its control does.
    EXPECT_FALSE(item.ShowValue());
    EXPECT_FALSE(item.FetchValue());
    EXPECT_TRUE(item.GetControlText().isEmpty());
    QLineEdit edit(&page);
    item.m_pEdit = &edit;
    item.m_Value = QStringLiteral("12.5");
    ASSERT_TRUE(item.ShowValue());
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
    // Typing changes the widget alone; m_Value stays at 12.5 until FetchValue copies the 7.
    edit.setText(QStringLiteral("7"));
    ASSERT_TRUE(item.FetchValue());
    EXPECT_EQ(item.m_Value, QStringLiteral("7"));
    EXPECT_TRUE(item.ValidateValue());
    item.m_Value.clear();
    EXPECT_FALSE(item.ValidateValue());
    // One box in total: the accepted 7 raised none, the empty value raised this one.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, LoadLangString(3182));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error"));
}

TEST_F(ParamObjects, ComboValueOutsideTheListShowsUnknownAndFailsValidation)
{
    ParamGroup group;
    QTreeWidget tree;
    CObjComboProcess item;
    QComboBox combo(&page);
    combo.setEditable(true);
    combo.addItems({QStringLiteral("Pt100"), QStringLiteral("Cu50")});
    item.m_pCombo = &combo;
    item.m_Caption = QStringLiteral("Sensor");
    // The tree line is looked up by caption among the group's items, so the item needs both the
    // back pointer and its place in the list.
    item.m_pGroup = &group;
    group.m_Items.push_back(&item);
    // The tree owns this line through its parent argument; the item merely points at it.
    item.m_TreeItem = new QTreeWidgetItem(&tree);

    item.m_Value = QStringLiteral("pt100");  // the list's search ignores letter case
    item.ShowValue();
    EXPECT_EQ(combo.currentIndex(), 0);
    // The control takes the list's spelling, while the tree line keeps the spelling held in
    // m_Value.
    EXPECT_EQ(item.GetControlText(), QStringLiteral("Pt100"));
    EXPECT_EQ(item.m_TreeItem->text(0), QStringLiteral("Sensor : pt100"));

    // A value missing from the list leaves three different texts: the combo shows "Unknown",
    // GetControlText is empty and the tree line still says Ni1000. Fetching then replaces m_Value
    // with "Unknown", so the item no longer holds the original text, and validation refuses it.
    item.m_Value = QStringLiteral("Ni1000");
    item.ShowValue();
    EXPECT_EQ(combo.currentText(), QStringLiteral("Unknown"));
    EXPECT_TRUE(item.GetControlText().isEmpty());
    EXPECT_EQ(item.m_TreeItem->text(0), QStringLiteral("Sensor : Ni1000"));
    item.FetchValue();
    EXPECT_EQ(item.m_Value, QStringLiteral("Unknown"));
    EXPECT_FALSE(item.ValidateValue());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, LoadLangString(3187));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error"));

    // The empty value raises the second box; Cu50, fetched from index 1, passes silently, which
    // keeps the count at 2.
    item.m_Value.clear();
    EXPECT_FALSE(item.ValidateValue());
    combo.setCurrentIndex(1);
    item.FetchValue();
    EXPECT_TRUE(item.ValidateValue());
    EXPECT_EQ(boxes.Count(), 2u);

    // The base combo item has no device access of its own.
    EXPECT_FALSE(item.ReadFromDevice(nullptr));
    EXPECT_FALSE(item.WriteToDevice(nullptr));
}

// An empty value shows empty and is fetched back empty, in an editable combo and a fixed one,
// so a page and a parameter file never turn it into "Unknown".
TEST_F(ParamObjects, EmptyComboValueStaysEmpty)
{
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "fixed");
        CObjComboProcess item;
        QComboBox combo(&page);
        combo.setEditable(editable);
        combo.addItems({QStringLiteral("Pt100"), QStringLiteral("Cu50")});
        item.m_pCombo = &combo;
        item.m_Caption = QStringLiteral("Sensor");
        // Starts from an unlisted value, so the later checks prove that "Unknown" is wiped and not
        // merely absent from a new combo.
        item.m_Value = QStringLiteral("Ni1000");
        item.ShowValue();
        item.FetchValue();
        EXPECT_EQ(item.m_Value, kUnknownValue);
        item.m_Value.clear();
        item.ShowValue();
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_TRUE(combo.currentText().isEmpty());
        // A fixed combo with no current entry displays its placeholder, so a leftover "Unknown"
        // there would still be seen. The editable one is exempt from this check.
        EXPECT_TRUE(combo.placeholderText().trimmed().isEmpty() || editable);
        item.FetchValue();
        EXPECT_EQ(item.m_Value, QString());
    }
}

TEST_F(ParamObjects, ListOnlyComboTakesExactlyOneOfItsEntries)
{
    CObjComboProcess item;
    QComboBox combo(&page);
    combo.setEditable(true);
    item.m_pCombo = &combo;
    // The entries come from language strings, so the literal values below match only while 3314
    // and 3315 load as "Current" and "Voltage".
    item.FillEntries({3314, 3315}, 0);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Current"));
    struct Case { const char* value; bool listOnly; bool passes; };
    for (const Case& c : {Case{"Current", true, true}, Case{"Voltage", true, true},
                          // No trimming, no case folding; a text cut short is no entry.
                          Case{"urrent", true, false}, Case{"current", true, false},
                          Case{" Current", true, false}, Case{"Current ", true, false},
                          Case{"xyz", true, false},
                          // A combo that takes typing leaves such texts to its item.
                          Case{"xyz", false, true}, Case{"urrent", false, true}}) {
        boxes.Clear();
        // The read-only filter is what makes validation demand an exact entry. "current" fails
        // here although ShowValue's search would find it, and "urrent" fails although "Current"
        // contains it.
        item.m_FilterKind = c.listOnly ? kFilterReadOnly : kFilterNone;
        item.m_Value = QString::fromLatin1(c.value);
        EXPECT_EQ(item.ValidateValue(), c.passes) << c.value << " " << c.listOnly;
        EXPECT_EQ(boxes.Count(), c.passes ? 0u : 1u) << c.value;
        if (!c.passes) {
            EXPECT_EQ(boxes.Last().text, LoadLangString(3187));
        }
    }
}

TEST_F(ParamObjects, TreeLineGoesToTheFirstItemWithTheSameCaption)
{
    ParamGroup group;
    QTreeWidget tree;
    CObjEditProcess first;
    CObjComboProcess second;
    first.m_Caption = second.m_Caption = QStringLiteral("Type");
    first.m_TreeItem = new QTreeWidgetItem(&tree);
    second.m_TreeItem = new QTreeWidgetItem(&tree);
    // The order of this list decides which item owns the shared line: first stands before second.
    group.m_Items = {&first, &second};
    second.m_pGroup = &group;
    second.m_Value = QStringLiteral("Unknown");
    second.ShowValue();  // no combo: only the tree line
    EXPECT_EQ(first.m_TreeItem->text(0), QStringLiteral("Type : Unknown"));
    EXPECT_TRUE(second.m_TreeItem->text(0).isEmpty());
}

TEST_F(ParamObjects, DateItemFormatAndLimits)
{
    CObjDatePickerProcess item;
    QDateEdit picker(&page);
    item.m_pDatePicker = &picker;
    // Month and day are written without leading zeros, and the same form comes back from the
    // control.
    item.m_Value = QStringLiteral("2015-3-7");
    ASSERT_TRUE(item.ShowValue());
    EXPECT_EQ(picker.date(), QDate(2015, 3, 7));
    EXPECT_EQ(item.GetControlText(), QStringLiteral("2015-3-7"));
    picker.setDate(QDate(2021, 11, 30));
    item.FetchValue();
    EXPECT_EQ(item.m_Value, QStringLiteral("2021-11-30"));

    struct Case { const char* value; bool valid; };
    // Years 2000 to 2100 are valid, both ends included. Month 0 or 13, day 0 or 32, missing parts
    // and plain text all raise the same message, 3250.
    for (const Case& c : {Case{"2100-12-31", true}, Case{"2000-1-1", true}, Case{"1999-1-1", false},
                          Case{"2101-1-1", false}, Case{"2015-13-1", false}, Case{"2015-0-1", false},
                          Case{"2015-1-32", false}, Case{"2015-1-0", false}, Case{"2015", false},
                          Case{"", false}, Case{"garbage", false}}) {
        boxes.Clear();
        item.m_Value = QString::fromLatin1(c.value);
        EXPECT_EQ(item.ValidateValue(), c.valid) << c.value;
        EXPECT_EQ(boxes.Count(), c.valid ? 0u : 1u) << c.value;
        if (!c.valid) {
            EXPECT_EQ(boxes.Last().text, LoadLangString(3250));
        }
    }
    int y, m, d;
    // Parsing also takes padded parts: "03" gives 3 and "07" gives 7.
    CObjDatePickerProcess::ParseDate(QStringLiteral("2015-03-07"), &y, &m, &d);
    EXPECT_EQ(QString("%1 %2 %3").arg(y).arg(m).arg(d), QStringLiteral("2015 3 7"));
}

TEST_F(ParamObjects, ItemControlsShowEnableAndHighlight)
{
    CObjEditProcess item;
    CColorButton box(&page);
    QLabel unit(&page), hint(&page), mark(&page);
    QLineEdit edit(&page);
    item.m_pSelectBox = &box;
    item.m_pUnit = &unit;
    item.m_pHint = &hint;
    item.m_pWrittenMark = &mark;
    item.m_pEdit = &edit;
    // isVisible is true only when the parent is shown too, so without this the checks for hidden
    // controls would pass for the wrong reason. The controls were created beforehand and so appear
    // with the page.
    page.show();

    item.EnableItemControls(false);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(unit.isEnabled());
    // The written mark is disabled with the rest, yet ShowItemControls leaves it alone.
    EXPECT_FALSE(mark.isEnabled());
    EXPECT_TRUE(box.isEnabled());  // the select box stays usable
    item.ShowItemControls(false);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(mark.isVisible());  // the written mark has its own operation
    item.ShowWrittenMark(false);
    EXPECT_FALSE(mark.isVisible());

    item.SetHighlight(true);
    EXPECT_EQ(box.BackColor(), 65280u);
    item.SetHighlight(false);
    EXPECT_EQ(box.BackColor(), 0u);

    EXPECT_FALSE(item.IsSelected());
    box.setChecked(true);
    EXPECT_TRUE(item.IsSelected());
    EXPECT_TRUE(item.IsChecked());
    box.setChecked(false);
    EXPECT_FALSE(item.IsSelected());
    CConfigObjProcess hidden;
    EXPECT_TRUE(hidden.IsSelected());  // no select box: always part of page operations
    EXPECT_FALSE(hidden.ValidateValue());
}

// For a set point the range is a question, not a refusal: Yes lets the value through and No
// rejects it.
TEST_F(ParamObjects, SetPointRangeAsksAndTheAnswerDecides)
{
    CSetObjProcess point;
    QLineEdit edit(&page);
    point.m_pEdit = &edit;

    point.m_Value = QStringLiteral("4.15");
    boxes.Answer(MbAnswer::No);
    EXPECT_FALSE(point.CheckRange(4.1, 3.9));
    ASSERT_EQ(boxes.Count(), 1u);
    // The bounds are printed with two decimals, lower one first, so 4.1 and 3.9 become
    // "3.90-4.10".
    EXPECT_EQ(boxes.Last().text,
              LoadLangString(3183) + QStringLiteral("3.90-4.10") + LoadLangString(3184));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Info"));
    EXPECT_EQ(boxes.Last().buttons, MbButtons::YesNo);
    boxes.Answer(MbAnswer::Yes);
    EXPECT_TRUE(point.CheckRange(4.1, 3.9));
    EXPECT_EQ(boxes.Count(), 2u);

    // A value equal to the upper bound is inside, so no question is added to the two already
    // counted.
    point.m_Value = QStringLiteral("4.1");
    EXPECT_TRUE(point.CheckRange(4.1, 3.9));
    EXPECT_EQ(boxes.Count(), 2u);

    for (const char* bad : {"", "abc", "4.0x"}) {
        boxes.Clear();
        boxes.Answer(MbAnswer::Yes);  // nothing to accept: no question is asked
        point.m_Value = QString::fromLatin1(bad);
        EXPECT_FALSE(point.CheckRange(4.1, 3.9)) << bad;
        ASSERT_EQ(boxes.Count(), 1u) << bad;
        EXPECT_EQ(boxes.Last().text, LoadLangString(3182));
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error"));
    }
}

TEST_F(ParamObjects, SetPointControls)
{
    CSetObjProcess point;
    EXPECT_FALSE(point.ShowValue());
    EXPECT_FALSE(point.FetchValue());
    EXPECT_FALSE(point.ReadFromDevice(nullptr));
    EXPECT_FALSE(point.WriteToDevice(nullptr));
    // The base limit check accepts, so a set point type has to override it to refuse anything.
    EXPECT_TRUE(point.CheckLimits());

    QLineEdit edit(&page);
    QLabel mark(&page), unit(&page);
    QComboBox ranges(&page);
    QWidget button(&page);
    CColorButton box(&page);
    point.m_pEdit = &edit;
    point.m_pWrittenMark = &mark;
    point.m_pUnit = &unit;
    point.m_pRangeCombo = &ranges;
    point.m_pButton = &button;
    point.m_pSelectBox = &box;
    page.show();

    // The text is shown as it stands; passing it through a number would lose the trailing zeros.
    point.m_Value = QStringLiteral("20.000");
    point.ShowValue();
    EXPECT_EQ(edit.text(), QStringLiteral("20.000"));
    point.ClearValue();
    EXPECT_TRUE(edit.text().isEmpty());

    point.EnableItemControls(false);
    // The list type is spelled out because the pointers have different widget types and no common
    // one could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &mark, &unit, &button})
        EXPECT_FALSE(w->isEnabled());
    // The range combo and select box stay usable while the item is disabled, but hiding the item
    // takes them away as well.
    EXPECT_TRUE(ranges.isEnabled());
    EXPECT_TRUE(box.isEnabled());
    point.ShowItemControls(false);
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &unit, &button, &ranges, &box})
        EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(mark.isVisible());
}
