// Language strings, the typed-character filters on real edits with real key events, the
// child rectangle, the ANSI form and the unit conversions.
#include "framework/InputFilter.h"
#include "framework/LangString.h"
#include "framework/TextTools.h"
#include "framework/UnitConverter.h"
#include "platform/LanguageModule.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Makes the installed English module the resource module for one test.
class WithModule
{
public:
    // The previous module is noted before the new one is installed. EXPECT is used because ASSERT
    // returns from its function, which a constructor does not allow.
    explicit WithModule(const char* name) : m_previous(ResourceModule())
    {
        EXPECT_TRUE(m_module.Load(name));
        SetResourceModule(&m_module);
    }
    // The destructor body runs before the members are destroyed, so the resource module no longer
    // points to m_module when that goes away.
    ~WithModule() { SetResourceModule(m_previous); }

private:
    // Not owned; it must outlive this object. It may be null if no module was in use.
    const LanguageModule* m_previous;
    LanguageModule m_module;
};

TEST(LoadLangString, FromTheModuleInUse)
{
    {
        // Each module has its own block, so the English one is taken out again before the Chinese
        // one is installed.
        WithModule english("English");
        EXPECT_EQ(LoadLangString(3188), "Only whole numbers can be entered here.");
        EXPECT_EQ(LoadLangString(3999), "") << "unknown id";
        EXPECT_EQ(LoadLangString(-1), "");
    }
    {
        WithModule chinese("Chinese");
        EXPECT_EQ(LoadLangString(3188), QStringLiteral("此处只能输入整数。"));
    }
}

TEST(LoadLangString, WithoutAModuleIdsFrom3000AreEmpty)
{
    const LanguageModule* previous = ResourceModule();
    LanguageModule broken;
    // Keeps what the failing Load prints out of the test output. The capture must be ended below,
    // because gtest allows one at a time.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(broken.Load("NoSuchLanguage"));
    testing::internal::GetCapturedStderr();
    // No module and a module that failed to load must behave alike. The casts give both list
    // elements the same pointer type, which the braced list needs.
    for (const LanguageModule* module : {static_cast<const LanguageModule*>(nullptr),
                                         static_cast<const LanguageModule*>(&broken)}) {
        SetResourceModule(module);
        for (int id : {3000, 3182, 3188, 4152})
            EXPECT_EQ(LoadLangString(id), "") << id;
        // The program's own start-up message does not depend on a module.
        EXPECT_FALSE(LoadLangString(103).isEmpty());
    }
    // The module in use is still the local "broken", so the old one must be back before this
    // function returns.
    SetResourceModule(previous);
}

enum class Kind { Integer, Decimal, Digits };

// Wraps the chosen filter as a callback for InstallInputFilter. The signed filters need the edit,
// since a sign or a point depends on the caret and the text already there; the digits filter looks
// at the character alone.
CharFilter FilterOf(Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return [](QLineEdit* e, QChar c) { return g_TextTools.FilterSignedInteger(e, c); };
    case Kind::Decimal:
        return [](QLineEdit* e, QChar c) { return g_TextTools.FilterSignedDecimal(e, c); };
    case Kind::Digits:
        return [](QLineEdit*, QChar c) { return g_TextTools.FilterDigits(c); };
    }
    // Reached for no listed Kind. An empty filter is the value that means no filtering.
    return {};
}

TEST(TypedCharacterFilters, RealKeysIntoARealEdit)
{
    struct Case
    {
        Kind kind;
        const char* start;
        const char* typed;
        const char* expected;
        int boxes;  // message 3188 shown
    };
    // Typing "+12.5x-.3" into an empty decimal edit gives "+12.53": the x is dropped, the minus is
    // not at the start, and the second point is refused. In an integer edit "-3.4" gives "-34",
    // and the point brings up the message; other unwanted characters vanish silently.
    const Case cases[] = {
        {Kind::Decimal, "-1.5", "-", "-1.5", 0},
        {Kind::Decimal, "-1.5", ".", "-1.5", 0},
        {Kind::Decimal, "-1.5", "7", "-1.57", 0},
        {Kind::Decimal, "", "+12.5x-.3", "+12.53", 0},
        {Kind::Decimal, "5", "-", "5", 0},  // the caret is at the end: no sign there
        {Kind::Decimal, "-5", "-", "-5", 0},
        {Kind::Integer, "12", ".", "12", 1},
        {Kind::Integer, "", "-3.4", "-34", 1},
        {Kind::Integer, "+1", "-+9", "+19", 0},
        {Kind::Integer, "", "a b,e", "", 0},
        {Kind::Digits, "", "-1.2e3 4", "1234", 0},
    };
    WithModule english("English");
    for (const Case& c : cases) {
        // A new recorder for each case, so the count covers this case's boxes alone.
        MessageBoxRecorder boxes;
        QLineEdit edit;
        // setText puts the caret at the end, which is why a sign typed after a start text is
        // refused.
        edit.setText(c.start);
        InstallInputFilter(&edit, FilterOf(c.kind));
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected) << static_cast<int>(c.kind) << " " << c.start << " + " << c.typed;
        // ASSERT, because Last() below relies on a recorded box.
        ASSERT_EQ(static_cast<int>(boxes.Count()), c.boxes) << c.typed;
        if (c.boxes) {
            EXPECT_EQ(boxes.Last().text, "Only whole numbers can be entered here.");
            EXPECT_EQ(boxes.Last().caption, "Error");
        }
    }
}

TEST(TypedCharacterFilters, BackspaceAndShortcutsPassAndFilterCanBeReplaced)
{
    MessageBoxRecorder boxes;
    QLineEdit edit;
    edit.setText("-12");
    // The minus already in the edit stays: the filter judges what is typed, not the text that is
    // there.
    InstallInputFilter(&edit, FilterOf(Kind::Digits));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "-1");
    // Backspace alone would turn "-1" into "-". The empty text below shows that the shortcut got
    // through and selected everything.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);  // select all: not a character
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "");

    InstallInputFilter(&edit, FilterOf(Kind::Decimal));  // replaces the digits filter
    // If the digits filter were still active as well, this would come out as "15".
    QTest::keyClicks(&edit, "-1.5");
    EXPECT_EQ(edit.text(), "-1.5");
    InstallInputFilter(&edit, CharFilter());  // removed
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.text(), "-1.5x");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(TypedCharacterFilters, ComboEditPart)
{
    WithModule english("English");
    MessageBoxRecorder boxes;
    QComboBox combo;
    combo.setEditable(true);
    InstallInputFilter(&combo, FilterOf(Kind::Integer));
    QTest::keyClicks(combo.lineEdit(), "1.2");
    EXPECT_EQ(combo.currentText(), "12");
    EXPECT_EQ(boxes.Count(), 1u);
    // The combo itself receives what is typed while it has the focus, and what an input
    // method commits: both go through the filter, a character at a time.
    QTest::keyClicks(&combo, "x-3");
    // The x is dropped, the minus is not at the front, and the 3 is appended to "12".
    EXPECT_EQ(combo.currentText(), "123");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("4a+5"));
    QApplication::sendEvent(&combo, &commit);
    // Of "4a+5" the 4 and the 5 remain. Sending the same event to the line edit appends "45" once
    // more.
    EXPECT_EQ(combo.currentText(), "12345");
    QApplication::sendEvent(combo.lineEdit(), &commit);
    EXPECT_EQ(combo.currentText(), "1234545");
    // With the caret at the front a minus is allowed, so the refusals above came from its
    // position.
    combo.lineEdit()->setCursorPosition(0);
    QTest::keyClicks(&combo, "-");
    EXPECT_EQ(combo.currentText(), "-1234545");

    QComboBox fixed;  // no edit part: nothing to filter, nothing breaks
    InstallInputFilter(&fixed, FilterOf(Kind::Integer));
}

TEST(TextTools, GetRectInParentIsRelativeToTheParentsOuterCorner)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    QWidget container(&window);
    container.setGeometry(10, 20, 300, 200);
    QWidget control(&container);
    control.setGeometry(5, 7, 50, 30);
    // The frame around a window is known only once it is shown, and the second check needs it.
    window.show();
    // The container has no frame, so the result is the control's own geometry.
    EXPECT_EQ(g_TextTools.GetRectInParent(&control), QRect(5, 7, 50, 30));
    // A top-level parent: its frame (if the platform draws one) is part of the offset.
    const QPoint frame = window.geometry().topLeft() - window.frameGeometry().topLeft();
    EXPECT_EQ(g_TextTools.GetRectInParent(&container), QRect(QPoint(10, 20) + frame, QSize(300, 200)));
    EXPECT_EQ(g_TextTools.GetRectInParent(nullptr), QRect());
}

TEST(TextTools, ToAnsiStringUsesTheCodePage)
{
    // The two Chinese characters take two bytes each and the ASCII part one byte per character,
    // seven bytes in all.
    EXPECT_EQ(g_TextTools.ToAnsiString(QStringLiteral("温度 A1")), std::string("\xCE\xC2\xB6\xC8 A1"));
    EXPECT_EQ(g_TextTools.ToAnsiString(QString()), "");
    // A character the code page lacks gives a single "?", although QString holds it as two UTF-16
    // units.
    EXPECT_EQ(g_TextTools.ToAnsiString(QString::fromUtf8("\xF0\x9F\x98\x80")), "?");
}

TEST(UnitConverter, Conversions)
{
    CUnitConverter units;
    struct Case
    {
        float x;
        QString unit;
        float expected;
    };
    // Fahrenheit is turned into Celsius: (212 - 32) * 5 / 9 = 100. K and R go the other way: 0 +
    // 273.16, and 100 * 1.8 + 527.69 = 707.69. Ω, MΩ and V are divided by 1000, so 2500 gives 2.5.
    // The remaining units, the empty one and the lone "k" leave the number as it is.
    const Case cases[] = {
        {212, QStringLiteral("℉"), 100},  {32, QStringLiteral("℉"), 0},
        {0, "K", 273.16f},                 {100, "K", 373.16f},
        {0, "R", 527.69f},                 {100, "R", 707.69f},
        {1000, QStringLiteral("Ω"), 1},   {2500, QStringLiteral("MΩ"), 2.5f},
        {5000, "V", 5},                    {5, "mA", 5},
        {7, QStringLiteral("℃"), 7},      {7, QStringLiteral("kΩ"), 7},
        {7, "mV", 7},                      {7, "", 7},
        {7, "k", 7},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(units.ConvertByUnit(c.x, c.unit), c.expected) << c.x << " " << qPrintable(c.unit);
    EXPECT_FLOAT_EQ(units.DivideByThousand(1), 0.001f);
}

TEST(UnitConverter, UnitCodeTable)
{
    CUnitConverter units;
    // The codes form separate blocks. The last row tests values just outside them, such as 36
    // after 35 and 160 before 161, and both ends of the byte.
    const std::pair<int, QString> table[] = {
        {32, QString(QChar(0x2103))}, {33, QString(QChar(0x2109))}, {34, "R"}, {35, "K"},
        {49, "mV"}, {50, "V"}, {64, "mA"}, {65, "A"}, {161, QString(QChar(0x03A9))},
        {162, QStringLiteral("kΩ")}, {163, QStringLiteral("MΩ")},
        {0, "Unknown"}, {36, "Unknown"}, {48, "Unknown"}, {160, "Unknown"}, {255, "Unknown"},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(units.UnitCodeText(static_cast<unsigned char>(code)), text) << code;
}

}  // namespace
