// Language modules: the installed string tables and what a broken table does.
#include "platform/LanguageModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace {

// Writes content as name.xml into the temporary folder, so that Load(name, folder) can find it.
// The local QFile closes and flushes on return, so the table is complete on disk before a test
// loads it.
QString WriteTable(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    QFile file(dir.filePath(name + ".xml"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}

TEST(LanguageModule, InstalledTablesBesideTheProgramHoldTheSameIds)
{
    LanguageModule english;
    LanguageModule chinese;
    ASSERT_TRUE(english.Load("English")) << "looked in " << qPrintable(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(chinese.Load("Chinese"));
    QList<int> a = english.Ids();
    QList<int> b = chinese.Ids();
    // QList compares element by element, so both lists are sorted first; a different order of
    // entries in the two files is no error.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "every string id must exist in both languages";
    // Tables are merged from several lines of work: an id given twice would silently lose a text.
    for (const char* name : {"English", "Chinese"}) {
        QFile file(QCoreApplication::applicationDirPath() + "/" + name + ".xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The raw text is counted instead of the parsed result, so this check does not lean on the
        // parser. The space after "<String" keeps the root element "<StringTable" out of the
        // count.
        const qsizetype entries = QString::fromUtf8(file.readAll()).count(QStringLiteral("<String id="));
        EXPECT_EQ(entries, (name == std::string("English") ? english : chinese).Ids().size())
            << name << " gives an id twice";
    }
    // String gives an empty text for an unknown id, so an id that only the English table holds
    // fails here too.
    for (int id : a) {
        EXPECT_FALSE(english.String(id).trimmed().isEmpty()) << id;
        EXPECT_FALSE(chinese.String(id).trimmed().isEmpty()) << id;
    }
    // Equal id lists would not reveal an id dropped from both tables at once, so these are asked
    // for by number.
    for (int id : {103, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3250, 4152, 4153, 4155, 4156})
        EXPECT_TRUE(a.contains(id)) << id;
    EXPECT_EQ(english.Name(), "English");
    EXPECT_EQ(chinese.String(4152), QStringLiteral("校准值已写入。"));
}

TEST(LanguageModule, TextsKeepEdgeSpacesEntitiesAndLineBreaks)
{
    QTemporaryDir dir;
    // In this raw string the \n of entry 2 is a backslash and an n in the file; the module has to
    // turn it into a line break. The edge spaces of entry 1 are written as character references.
    WriteTable(dir, "T", R"(<?xml version="1.0" encoding="UTF-8"?>
<StringTable language="T">
  <String id="1">&#32;inner&#32;</String>
  <String id="2">first\nsecond &amp; &lt;third&gt;</String>
  <String id="3"></String>
  <String id="4">温度 ℃ Ω</String>
</StringTable>
)");
    LanguageModule module;
    ASSERT_TRUE(module.Load("T", dir.path()));
    EXPECT_EQ(module.String(1), " inner ");
    EXPECT_EQ(module.String(2), "first\nsecond & <third>");
    EXPECT_EQ(module.String(3), "");
    EXPECT_EQ(module.String(4), QStringLiteral("温度 ℃ Ω"));
    // An unknown id reads just like the empty entry 3, so a caller cannot tell the two apart by
    // the text.
    EXPECT_EQ(module.String(5), "") << "unknown id";
}

TEST(LanguageModule, BrokenTableLeavesModuleEmptyAndSaysWhy)
{
    const QByteArray good = R"(<StringTable><String id="7">x</String></StringTable>)";
    struct Case
    {
        const char* what;
        QByteArray content;  // null: no file at all
    };
    // In the last case the first entry is valid by itself, yet the repeated id must cost the whole
    // table, including the "x" read before it.
    const Case cases[] = {
        {"missing", QByteArray()},
        {"empty", QByteArray("")},
        {"not XML", QByteArray("just text, no markup")},
        {"truncated", QByteArray(R"(<StringTable><String id="7">x</Str)")},
        {"wrong root", QByteArray(R"(<Strings><String id="7">x</String></Strings>)")},
        {"foreign element", QByteArray(R"(<StringTable><Text id="7">x</Text></StringTable>)")},
        {"no id", QByteArray(R"(<StringTable><String>x</String></StringTable>)")},
        {"bad id", QByteArray(R"(<StringTable><String id="7a">x</String></StringTable>)")},
        {"negative id", QByteArray(R"(<StringTable><String id="-7">x</String></StringTable>)")},
        {"twice", QByteArray(R"(<StringTable><String id="7">x</String><String id="7">y</String></StringTable>)")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        LanguageModule module;
        // The lambda writes the good table while the argument is evaluated, so the file exists
        // before Load runs. This first load gives the failing one old strings to clear.
        ASSERT_TRUE(module.Load("M", [&] {
            WriteTable(dir, "M", good);
            return dir.path();
        }()));
        ASSERT_EQ(module.String(7), "x");
        // Without this removal the "missing" case would find the good table again and load it.
        QFile::remove(dir.filePath("M.xml"));
        // isNull and not isEmpty: QByteArray("") is empty but not null, so "empty" writes a file
        // of zero bytes while "missing" writes none.
        if (!c.content.isNull())
            WriteTable(dir, "M", c.content);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(module.Load("M", dir.path())) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(module.IsLoaded()) << c.what;
        EXPECT_EQ(module.String(7), "") << c.what << ": a failed load must not keep old strings";
        EXPECT_NE(err.find("not loaded"), std::string::npos) << c.what << ": " << err;
    }
}

TEST(LanguageModule, NameNeverLeavesTheFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    // A valid table one level above the folder given to Load: "../Outside" would reach it, so that
    // load cannot fail merely for want of a readable table.
    WriteTable(dir, "Outside", R"(<StringTable><String id="1">x</String></StringTable>)");
    for (const char* name : {"../Outside", "sub/../Outside", "/etc/passwd", "..", ""}) {
        LanguageModule module;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(module.Load(name, dir.filePath("sub"))) << name;
        // Ends the capture and drops its text; GoogleTest allows one stderr capture at a time, so
        // it must end before the next name starts another.
        testing::internal::GetCapturedStderr();
    }
}

// A FIFO in place of a table would hold the start-up for ever if it were opened as a file.
TEST(LanguageModule, ATableThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("English.xml")).constData(), 0600), 0);
    // A folder bearing a table's name is the second kind of entry that exists but is no regular
    // file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Chinese.xml"));
    for (const char* name : {"English", "Chinese"}) {
        LanguageModule module;
        EXPECT_FALSE(module.Load(QString::fromLatin1(name), dir.path())) << name;
        EXPECT_FALSE(module.IsLoaded());
    }
}

TEST(LanguageModule, ResourceModuleIsTheOneSet)
{
    // The resource module is program-wide state. It is put back at the end for later tests, and
    // must stop pointing at the local module before that is destroyed.
    const LanguageModule* previous = ResourceModule();
    LanguageModule module;
    SetResourceModule(&module);
    EXPECT_EQ(ResourceModule(), &module);
    SetResourceModule(nullptr);
    EXPECT_EQ(ResourceModule(), nullptr);
    SetResourceModule(previous);
}

}  // namespace
