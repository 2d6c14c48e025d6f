/*
 * Exercises a small configuration page from building it to taking it down, with recording items in
 * place of real device transfers. The fixture builds the page, hangs its visible items into a tree
 * and hands it a progress bar; reads, writes and validation then walk the items in the order they
 * were added, and the shared log shows how far they came. The larger part is about input: typed
 * keys, input method commits and pastes are judged by the item's filter kind, which the tests
 * change on the built page.
 */
#include "FrameworkTestSupport.h"

#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "support/MessageBoxRecorder.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// A configuration page declared with the layout builder: two edits, a combo and a hidden
// commit item at the end.
class SamplePage : public CMyDlgVP
{
public:
    RecordingEdit m_High;
    RecordingEdit m_Damp;
    RecordingCombo m_Type;
    RecordingHidden m_Commit;
    // Shared by the four items, so that the order across items can be checked and not just the
    // calls of each one.
    CallLog log;

    bool OnInitDialog() override
    {
        CMyDlgVP::OnInitDialog();
        m_Group.m_NameEn = m_Group.m_NameCn = QStringLiteral("Output");
        PageLayout layout(this);
        layout.Add(this, m_High, {"OutHigh", 4152, ItemControl::Edit, kFilterSignedDecimal, "mA"});
        layout.Add(this, m_Damp, {"Damp", 4153, ItemControl::Edit, kFilterSignedInteger, "s"});
        layout.Add(this, m_Type, ItemDecl("Type", 4155, ItemControl::Combo, kFilterSignedInteger)
                                     .Entries({QStringLiteral("RTD"), QStringLiteral("TC")}));
        // Added last on purpose: the page transfers its items in the order they were added, so the
        // commit follows the values it belongs to.
        layout.Add(this, m_Commit, {"DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal});
        m_High.log = m_Damp.log = m_Type.log = m_Commit.log = &log;
        // The recorder's default answer "1" is not an entry of this combo; "TC" is one, so a read
        // can be shown as a choice.
        m_Type.deviceValue = QStringLiteral("TC");
        // Transfers skip visible items that are not ticked, so the tests start with the whole page
        // ticked and untick what they need.
        SelectAll(true);
        return true;
    }
};

// The page works with a tree and a progress bar that it does not own. The fixture holds them and
// passes them in through ImportGroup.
class ConfigPage : public LanguageFixture
{
protected:
    void SetUp() override
    {
        LanguageFixture::SetUp();
        page = std::make_unique<SamplePage>();
        ASSERT_TRUE(page->Create(nullptr));
        ParamGroup group;
        page->ExportGroup(&group);
        // The group holds pointers to the page's own items, so a node set here is seen by the
        // page. Hidden items get no node, and each node belongs to the tree, which deletes it.
        for (CConfigObjProcess* item : group.m_Items)
            if (!item->IsHidden())
                item->m_TreeItem = new QTreeWidgetItem(&tree);
        // Hands the same items back together with the tree and the progress bar; from here on
        // transfers step the bar and edits reach the nodes.
        page->ImportGroup(group, &tree, &progress);
        page->show();
    }

    MessageBoxRecorder boxes;
    QTreeWidget tree;
    CMyProgressCtrl progress;
    // Declared last and so destroyed first, while the tree, the progress bar and the recorder it
    // may still use exist.
    std::unique_ptr<SamplePage> page;
};

}  // namespace

// Items sit in the group in the order of the Add calls, and each one points back to its group. The
// written mark exists from the start but stays hidden until a write succeeds.
TEST_F(ConfigPage, LayoutBuilderBindsEveryDeclaredItem)
{
    const ParamGroup& group = page->m_Group;
    ASSERT_EQ(group.m_Items.size(), 4u);
    EXPECT_EQ(group.m_Items[0], &page->m_High);
    EXPECT_EQ(group.m_Items[3], &page->m_Commit);
    EXPECT_EQ(page->m_High.m_Key, QStringLiteral("OutHigh"));
    EXPECT_EQ(page->m_High.m_Caption, LoadLangString(4152));  // any ids the tables hold
    // The lines below go through these pointers, so a missing control has to end the test here.
    ASSERT_TRUE(page->m_High.m_pEdit && page->m_High.m_pSelectBox && page->m_High.m_pUnit
                && page->m_High.m_pWrittenMark);
    EXPECT_EQ(page->m_High.m_pSelectBox->text(), page->m_High.m_Caption);
    EXPECT_EQ(page->m_High.m_pUnit->text(), QStringLiteral("mA"));
    EXPECT_FALSE(page->m_High.m_pWrittenMark->isVisible());
    EXPECT_EQ(page->m_High.m_FilterKind, kFilterSignedDecimal);
    EXPECT_EQ(page->m_High.m_pGroup, &page->m_Group);
    EXPECT_TRUE(page->m_High.m_pSelectBox->isChecked());
    ASSERT_TRUE(page->m_Type.m_pCombo);
    EXPECT_EQ(page->m_Type.m_pCombo->count(), 2);

    // A hidden item gets a key and a filter kind but no controls, so code that walks the items has
    // to expect null pointers.
    const CConfigObjProcess& commit = page->m_Commit;
    EXPECT_TRUE(commit.IsHidden());
    EXPECT_FALSE(commit.m_pSelectBox || commit.m_pEdit || commit.m_pWrittenMark || commit.m_pUnit);
    EXPECT_EQ(commit.m_FilterKind, kFilterSignedDecimal);
}

TEST_F(ConfigPage, ReadAllShowsEveryValueAndRunsTheHiddenItemLast)
{
    page->m_High.deviceValue = QStringLiteral("20.000");
    // The hidden item counts as a step too, which makes four. One step is 32767 / 4, rounded to
    // 8192; four of them make 32768, which is held at the top of the range, 32767.
    progress.BeginSteps(4);
    ASSERT_TRUE(page->ReadAll());
    EXPECT_EQ(page->log, (CallLog{"read OutHigh", "read Damp", "read Type", "read DownloadConfirm"}));
    EXPECT_EQ(page->m_High.m_pEdit->text(), QStringLiteral("20.000"));
    EXPECT_EQ(page->m_Type.m_pCombo->currentText(), QStringLiteral("TC"));
    EXPECT_EQ(progress.value(), 32767);
    // The tree follows what the page shows.
    EXPECT_EQ(page->m_High.m_TreeItem->text(0), page->m_High.m_Caption + " : 20.000mA");
    // A node's text is caption, " : ", value and unit; the combo was declared without a unit, so
    // nothing follows its value.
    EXPECT_EQ(page->m_Type.m_TreeItem->text(0), page->m_Type.m_Caption + " : TC");
}

TEST_F(ConfigPage, WriteFailureStopsAtTheFailingItem)
{
    page->m_Damp.fail = true;
    progress.BeginSteps(3);
    EXPECT_FALSE(page->WriteAll());
    // The walk ends at the failing item: the combo is not written, and the hidden commit is not
    // sent after half a page.
    EXPECT_EQ(page->log, (CallLog{"write OutHigh", "write Damp"}));
    // With three steps one step is 32767 / 3, or 10922. Only the first item finished, so the
    // failed one did not move the bar.
    EXPECT_EQ(progress.value(), 10922);
    // A mark means that the value reached the device, so the failed item and the one behind it
    // stay unmarked.
    EXPECT_TRUE(page->m_High.m_pWrittenMark->isVisible());
    EXPECT_FALSE(page->m_Damp.m_pWrittenMark->isVisible());
    EXPECT_FALSE(page->m_Type.m_pWrittenMark->isVisible());
}

TEST_F(ConfigPage, UncheckedItemsAreSkippedButStepTheProgressAndHiddenItemsAlwaysRun)
{
    page->SelectAll(false);
    page->m_Damp.m_pSelectBox->setChecked(true);
    progress.BeginSteps(4);
    ASSERT_TRUE(page->WriteAll());
    // The hidden item has no box to tick, so unticking the page cannot hold it back.
    EXPECT_EQ(page->log, (CallLog{"write Damp", "write DownloadConfirm"}));
    EXPECT_EQ(progress.value(), 32767);  // four steps of 8192, kept inside the range
    EXPECT_TRUE(page->m_Damp.m_pWrittenMark->isVisible());
    EXPECT_FALSE(page->m_High.m_pWrittenMark->isVisible());
}

TEST_F(ConfigPage, ValidateAllStopsAtTheFirstInvalidItemAndHiddenItemsPass)
{
    page->m_High.m_pEdit->setText(QStringLiteral("20"));
    page->m_Damp.m_pEdit->setText(QString());
    page->m_Type.m_pCombo->setCurrentIndex(0);
    // Shown by hand to stand for an earlier write; validating an item takes its mark away again.
    page->m_High.m_pWrittenMark->show();
    EXPECT_FALSE(page->ValidateAll());
    // One box only: the empty edit ends the walk, and the technician is told about one problem at
    // a time.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, LoadLangString(3182));
    EXPECT_FALSE(page->m_High.m_pWrittenMark->isVisible());

    boxes.Clear();
    page->m_Damp.m_pEdit->setText(QStringLiteral("3"));
    EXPECT_TRUE(page->ValidateAll());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(page->log.empty());  // validation never touches the device

    // An unchecked item is not fetched or validated.
    page->m_Type.m_pCombo->setEditText(QStringLiteral("Unknown"));
    // The text is no entry of the combo and would be refused. Unticked, the item passes; ticked
    // again below with the same text, it fails.
    page->m_Type.m_pSelectBox->setChecked(false);
    EXPECT_TRUE(page->ValidateAll());
    page->m_Type.m_pSelectBox->setChecked(true);
    EXPECT_FALSE(page->ValidateAll());
    EXPECT_EQ(boxes.Last().text, LoadLangString(3187));
}

TEST_F(ConfigPage, TypedCharactersGoThroughTheItemsFilters)
{
    QLineEdit* damp = page->m_Damp.m_pEdit;
    // An integer takes no point. The point is dropped with a message, the characters around it go
    // in, and "-12.5" ends as "-125".
    TypeText(damp, QStringLiteral("-12.5"));
    EXPECT_EQ(damp->text(), QStringLiteral("-125"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, LoadLangString(3188));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error"));

    QLineEdit* high = page->m_High.m_pEdit;
    // The second point, the letter and the late signs are dropped one by one, while the 3 between
    // them is still taken.
    TypeText(high, QStringLiteral("1.2.3x-+"));
    EXPECT_EQ(high->text(), QStringLiteral("1.23"));  // a sign only at the start

    // The combo's edit part is filtered by its item's kind.
    boxes.Clear();
    QLineEdit* typeEdit = page->m_Type.m_pCombo->lineEdit();
    ASSERT_NE(typeEdit, nullptr);
    typeEdit->clear();
    TypeText(typeEdit, QStringLiteral("4."));
    EXPECT_EQ(typeEdit->text(), QStringLiteral("4"));
    EXPECT_EQ(boxes.Count(), 1u);

    // Backspace passes, paste shortcuts are not characters.
    TypeKey(high, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(high->text(), QStringLiteral("1.2"));
    // The key carries a control character as its text. Judged like a typed character it could be
    // refused with a message; the count stays at the one from the combo's point.
    TypeKey(high, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(boxes.Count(), 1u);
}

// The combo's edit part as a user reaches it: the combo has the focus and receives the keys.
TEST_F(ConfigPage, EveryFilterKindHoldsForKeysTypedIntoTheFocusedCombo)
{
    struct Case
    {
        unsigned char kind;
        const char* start;
        const char* typed;
        bool backspace;  // then one backspace
        const char* expected;
        // A message appears only for a point typed into a signed integer; the other refusals in
        // the table are silent.
        unsigned boxes;
    };
    // In the second row "-1.2x+" leaves "-12" with one message for the point, and the backspace
    // makes it "-1". Digits keep "1234" of "-1.2e3 4" and lose the 4. A read-only kind refuses the
    // backspace as well.
    const Case cases[] = {
        {kFilterReadOnly, "RTD", "xyz", true, "RTD", 0},
        {kFilterSignedInteger, "", "-1.2x+", true, "-1", 1},
        {kFilterSignedDecimal, "", "+1.2.3x-", false, "+1.23", 0},
        {kFilterDigits, "", "-1.2e3 4", true, "123", 0},
        {kFilterNone, "", "ab", false, "ab", 0},
    };
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QComboBox* combo = page->m_Type.m_pCombo;
    for (const Case& c : cases) {
        boxes.Clear();
        // The kind is looked up for each key, so changing it on a page already built takes effect
        // at once.
        page->m_Type.m_FilterKind = c.kind;
        combo->setEditText(QString::fromLatin1(c.start));
        combo->setFocus();
        QWidget* focused = QApplication::focusWidget();
        // An editable combo keeps the focus itself and passes keys on to its edit directly, so a
        // filter watching only the edit would miss them.
        ASSERT_EQ(focused, combo);
        QTest::keyClicks(focused, QString::fromLatin1(c.typed));
        if (c.backspace)
            QTest::keyClick(focused, Qt::Key_Backspace);
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.expected)) << int(c.kind) << " " << c.typed;
        EXPECT_EQ(boxes.Count(), c.boxes) << int(c.kind);
    }
}

// An input method commits text to whatever has the focus; each character is judged as if
// typed, and the composing text on its own changes nothing.
TEST_F(ConfigPage, InputMethodCommitsAreFilteredCharacterByCharacter)
{
    struct Case
    {
        CConfigObjProcess* item;
        unsigned char kind;
        const char* start;
        const char* committed;  // UTF-8
        const char* expected;
    };
    // The byte string of the first row is split before the 3 because a hex escape takes in every
    // hex digit that follows. Characters that do not fit are dropped singly, so "1.2.3-" still
    // leaves "1.23".
    const Case cases[] = {
        {&page->m_High, kFilterDigits, "", "ab-.\xEF\xBC\x92" "3", "3"},  // a full-width 2 is no digit
        {&page->m_High, kFilterSignedDecimal, "", "1.2.3-", "1.23"},
        {&page->m_High, kFilterReadOnly, "5", "xyz", "5"},
        {&page->m_Type, kFilterReadOnly, "RTD", "xyz", "RTD"},
        {&page->m_Type, kFilterSignedDecimal, "", "-1.5.9", "-1.59"},
        {&page->m_Type, kFilterNone, "R", "\xE7\x94\xB5", "R\xE7\x94\xB5"},
    };
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    for (const Case& c : cases) {
        CConfigObjProcess& item = *c.item;
        item.m_FilterKind = c.kind;
        // Only the edit or the combo is set on an item, and the text is always checked where it is
        // shown.
        QLineEdit* edit = item.m_pEdit ? item.m_pEdit : item.m_pCombo->lineEdit();
        edit->setText(QString::fromUtf8(c.start));
        item.ValueControl()->setFocus();
        // Input method events go to the focus object. For the combo that is the combo and not its
        // edit, so the filter has to work there too.
        QObject* focused = QGuiApplication::focusObject();
        ASSERT_EQ(focused, item.ValueControl());
        // Text still being composed is not part of the edit's text yet, so there is nothing to
        // judge before the commit.
        QInputMethodEvent composing(QStringLiteral("xiao"), {});
        QApplication::sendEvent(focused, &composing);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.start));
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(c.committed));
        QApplication::sendEvent(focused, &commit);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected)) << item.m_Key.toStdString() << " " << int(c.kind);
    }
}

// What the technician does to an edit, and what the edit then holds: a key is judged on the
// text it leaves once it replaces the selection at the caret, a paste on the whole text it
// leaves; an edit the program filled with something that is no number is never locked.
TEST_F(ConfigPage, EditGesturesAreJudgedOnTheTextTheyLeave)
{
    // The three pastes differ in their route: by key over a selection, by key at the caret, and by
    // the edit's own paste call, which involves no key at all.
    enum class Gesture { SelectAllType, DoubleClickType, CaretType, Backspace, SelectAllPaste, CaretPaste, MenuPaste };
    struct Case
    {
        unsigned char kind;
        const char* start;
        Gesture gesture;
        int caret;  // the caret, or the character double-clicked
        const char* typed;  // typed or pasted
        const char* expected;
    };
    // Typing drops single characters: with "12" of "12.5" selected, "-" leaves "-.5", 7 makes it
    // "-7.5", and the point is refused as a second one. A paste is taken or refused whole: ".25"
    // behind "1.5" would leave "1.5.25", so nothing of it goes in.
    const Case cases[] = {
        // The signs and points the old text already held are no reason to refuse.
        {kFilterSignedDecimal, "-50.0", Gesture::SelectAllType, 0, "-60", "-60"},
        {kFilterSignedDecimal, "2.5", Gesture::SelectAllType, 0, ".5", ".5"},
        {kFilterSignedDecimal, "-5.000", Gesture::SelectAllType, 0, "-8", "-8"},
        {kFilterSignedDecimal, "-1.0", Gesture::SelectAllType, 0, "-2", "-2"},
        {kFilterSignedInteger, "-10", Gesture::SelectAllType, 0, "-20", "-20"},
        {kFilterSignedDecimal, "+1.5", Gesture::SelectAllType, 0, "+.-5", "+.5"},
        // A double-click selects the digits before the point; a sign there would follow the
        // one kept, a second point is not taken.
        {kFilterSignedDecimal, "-12.5", Gesture::DoubleClickType, 2, "-3", "-3.5"},
        {kFilterSignedDecimal, "12.5", Gesture::DoubleClickType, 1, "-7.", "-7.5"},
        // A sign or point first, the caret at the start or in the middle.
        {kFilterSignedDecimal, "12.5", Gesture::CaretType, 0, "-", "-12.5"},
        {kFilterSignedDecimal, "12.5", Gesture::CaretType, 0, "+-", "+12.5"},
        {kFilterSignedDecimal, "12.5", Gesture::CaretType, 2, "-", "12.5"},
        {kFilterSignedDecimal, "12.5", Gesture::CaretType, 4, "-", "12.5"},
        {kFilterSignedDecimal, "12.5", Gesture::CaretType, 1, ".", "12.5"},
        {kFilterSignedDecimal, "-12", Gesture::CaretType, 0, "5", "-12"},
        {kFilterSignedDecimal, "-12", Gesture::CaretType, 1, "5.", "-5.12"},
        {kFilterSignedDecimal, "", Gesture::CaretType, 0, "-.5", "-.5"},
        {kFilterSignedInteger, "12", Gesture::CaretType, 0, "-", "-12"},
        {kFilterSignedInteger, "12", Gesture::CaretType, 1, "-", "12"},
        {kFilterDigits, "12", Gesture::CaretType, 0, "-.3", "312"},
        // Backspace always goes.
        {kFilterSignedDecimal, "-1.5", Gesture::Backspace, 2, "", "-.5"},
        {kFilterSignedDecimal, "-1.5", Gesture::Backspace, 1, "", "1.5"},
        // Pasted: the whole text it leaves.
        {kFilterSignedDecimal, "-50.0", Gesture::SelectAllPaste, 0, "-60", "-60"},
        {kFilterSignedDecimal, "-50.0", Gesture::SelectAllPaste, 0, "12,5", "-50.0"},
        {kFilterSignedDecimal, "-50.0", Gesture::SelectAllPaste, 0, "12-5", "-50.0"},
        {kFilterSignedDecimal, "-50.0", Gesture::SelectAllPaste, 0, "1e3", "-50.0"},
        {kFilterSignedDecimal, "-50.0", Gesture::SelectAllPaste, 0, " 5", "-50.0"},
        {kFilterSignedDecimal, "5", Gesture::CaretPaste, 0, "-", "-5"},
        {kFilterSignedDecimal, "5", Gesture::CaretPaste, 1, "-", "5"},
        {kFilterSignedDecimal, "1.5", Gesture::CaretPaste, 3, ".25", "1.5"},
        {kFilterSignedDecimal, "1.5", Gesture::MenuPaste, 3, "25", "1.525"},
        {kFilterSignedDecimal, "1.5", Gesture::MenuPaste, 0, "x", "1.5"},
        {kFilterSignedInteger, "10", Gesture::SelectAllPaste, 0, "12.5", "10"},
        {kFilterSignedInteger, "10", Gesture::SelectAllPaste, 0, "-125", "-125"},
        {kFilterDigits, "10", Gesture::SelectAllPaste, 0, "-3", "10"},
        {kFilterDigits, "10", Gesture::SelectAllPaste, 0, "30", "30"},
        // A text the program put there that is no number: the technician can mend it.
        {kFilterSignedDecimal, "12,5", Gesture::CaretType, 4, "3", "12,53"},
        {kFilterSignedDecimal, "12,5", Gesture::SelectAllType, 0, "-7", "-7"},
        {kFilterSignedDecimal, "12,5", Gesture::Backspace, 3, "", "125"},
        // No filter, or no typing at all: pastes are not this judge's.
        {kFilterNone, "5", Gesture::SelectAllPaste, 0, "a-b", "a-b"},
    };
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QLineEdit* edit = page->m_High.m_pEdit;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " | " + std::to_string(int(c.gesture)) + " | " + c.typed);
        boxes.Clear();
        page->m_High.m_FilterKind = c.kind;
        edit->setText(QString::fromLatin1(c.start));
        edit->setFocus();
        const QString typed = QString::fromLatin1(c.typed);
        switch (c.gesture) {
        case Gesture::SelectAllType:
            // The first typed character replaces the selection, so the "-" over "-50.0" is judged
            // as "-" alone and not as a second sign.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, typed);
            break;
        case Gesture::DoubleClickType: {
            edit->setCursorPosition(c.caret);
            // The caret is set first only to learn where the character is drawn; two pixels to the
            // right of it lies the character the double-click should hit.
            const QRect at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QTest::mouseDClick(edit, Qt::LeftButton, {}, at.center() + QPoint(2, 0));
            // Without a selection the keys would be inserted instead of replacing, and the row
            // would test something else.
            ASSERT_TRUE(edit->hasSelectedText());
            QTest::keyClicks(edit, typed);
            break;
        }
        case Gesture::CaretType:
            edit->setCursorPosition(c.caret);
            QTest::keyClicks(edit, typed);
            break;
        case Gesture::Backspace:
            edit->setCursorPosition(c.caret);
            QTest::keyClick(edit, Qt::Key_Backspace);
            break;
        case Gesture::SelectAllPaste:
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Gesture::CaretPaste:
            QApplication::clipboard()->setText(typed);
            edit->setCursorPosition(c.caret);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Gesture::MenuPaste:
            QApplication::clipboard()->setText(typed);
            edit->setCursorPosition(c.caret);
            // No key press takes place here, so a filter that looks at keys alone would let this
            // paste through.
            edit->paste();
            break;
        }
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.expected));
        // Refused pastes are silent, even "12.5" into an integer, where a typed point would bring
        // up a message.
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// The combo's edit part takes pastes by its item's kind as well.
TEST_F(ConfigPage, PastesIntoTheComboEditPartAreJudgedByItsKind)
{
    QComboBox* combo = page->m_Type.m_pCombo;  // kind 2
    combo->setEditText(QStringLiteral("12"));
    combo->setFocus();
    // The rows build on each other: "4.5" and "x" are refused and leave the "12", which "-45" then
    // replaces.
    for (const auto& [pasted, expected] : {std::pair{"4.5", "12"}, std::pair{"x", "12"}, std::pair{"-45", "-45"}}) {
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(combo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(expected)) << pasted;
    }
}

TEST_F(ConfigPage, ReadOnlyFilterSwallowsEverythingAndEnterEscAreSwallowed)
{
    page->m_High.m_FilterKind = kFilterReadOnly;
    QLineEdit* high = page->m_High.m_pEdit;
    // The kind binds the technician, not the program: setText still fills a read-only edit.
    high->setText(QStringLiteral("5"));
    TypeText(high, QStringLiteral("12"));
    TypeKey(high, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(high->text(), QStringLiteral("5"));

    int returns = 0;
    // A QLineEdit sends this signal when Return or Enter reaches it, so a count of zero shows that
    // both keys were stopped before.
    QObject::connect(high, &QLineEdit::returnPressed, [&] { ++returns; });
    TypeKey(high, Qt::Key_Return, QStringLiteral("\r"));
    TypeKey(high, Qt::Key_Enter, QStringLiteral("\r"));
    TypeKey(high, Qt::Key_Escape);
    EXPECT_EQ(returns, 0);
}

TEST_F(ConfigPage, TreeFollowsTypingAndUserChoice)
{
    // An edit reports each change of its text, whether typed or set by code, and its node follows
    // at once.
    page->m_High.m_pEdit->setText(QStringLiteral("12.5"));
    EXPECT_EQ(page->m_High.m_TreeItem->text(0), page->m_High.m_Caption + " : 12.5mA");
    page->UpdateTreeItemText(QStringLiteral("NoSuchKey"));  // nothing happens

    QComboBox* combo = page->m_Type.m_pCombo;
    // Qt sends activated only for a choice made by the user. The tree listens to that, so an index
    // set by code leaves the node without text until the signal is sent by hand below.
    combo->setCurrentIndex(1);  // programmatic: no user handler
    EXPECT_TRUE(page->m_Type.m_TreeItem->text(0).isEmpty());
    emit combo->activated(1);  // what a user's choice sends
    EXPECT_EQ(page->m_Type.m_TreeItem->text(0), page->m_Type.m_Caption + " : TC");
}

TEST_F(ConfigPage, ShowingThePageCaptionsTheSelectBoxes)
{
    // Hiding first matters: show on a page already visible does nothing, and the captions are set
    // as the page appears.
    page->hide();
    page->m_High.m_Caption = QStringLiteral("Renamed");
    page->show();
    EXPECT_EQ(page->m_High.m_pSelectBox->text(), QStringLiteral("Renamed"));
}

TEST_F(ConfigPage, PageTakenDownDuringATransferIsNotTouchedAgain)
{
    // Runs inside the write of the second item, as if the page were closed while the device is
    // being waited for. The write itself reports success, so the false from WriteAll comes from
    // the page being gone.
    page->m_Damp.during = [this] { page->DestroyPage(); };
    progress.BeginSteps(4);
    EXPECT_FALSE(page->WriteAll());
    EXPECT_EQ(page->log, (CallLog{"write OutHigh", "write Damp"}));
    // Taking the page down empties the group and clears the items' control pointers, but the page
    // object and its items live on.
    EXPECT_TRUE(page->m_Group.m_Items.empty());
    EXPECT_EQ(page->m_High.m_pEdit, nullptr);
    // It can be built again.
    EXPECT_TRUE(page->Create(nullptr));
    // Four and not eight: the items are added afresh to a group that was emptied before.
    EXPECT_EQ(page->m_Group.m_Items.size(), 4u);
}

// A page without items succeeds at each operation. Zero steps and a null tree have to be accepted,
// and the base offers no extra download, yet reports success when asked for it.
TEST(ConfigPageEmpty, EmptyPageOperationsSucceed)
{
    CMyDlgVP page;
    CMyProgressCtrl progress;
    progress.BeginSteps(0);
    page.ImportGroup(ParamGroup{}, nullptr, &progress);
    EXPECT_TRUE(page.ReadAll());
    EXPECT_TRUE(page.WriteAll());
    EXPECT_TRUE(page.ValidateAll());
    EXPECT_EQ(page.ExtraDownloadCount(), 0);
    EXPECT_TRUE(page.DownloadExtra());
}
