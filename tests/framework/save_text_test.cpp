// What a failed or refused save says, in both languages: its first words, the file and the
// system's reason or what refused it.
#include "framework/LangString.h"
#include "framework/SaveText.h"
#include "platform/Files.h"
#include "platform/LanguageModule.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace save_text {

// Makes one installed language module the resource module while it lives.
class InLanguage
{
public:
    // The current module is noted before the new one takes its place, so the destructor can put it
    // back. LoadLangString and the reason functions take their words from whichever module is set.
    explicit InLanguage(const char* name) : m_Previous(ResourceModule())
    {
        // An ASSERT cannot be used in a constructor because it returns from the function, so a
        // failed load is reported here and the test goes on.
        EXPECT_TRUE(m_Module.Load(name));
        SetResourceModule(&m_Module);
    }
    // The body runs before the members are destroyed, so the earlier module is back in place
    // before m_Module goes and the global pointer never refers to a dead one.
    ~InLanguage() { SetResourceModule(m_Previous); }
    // The resource module pointer holds the address of this object's own member. A copy would also
    // restore the earlier module a second time.
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    // Borrowed, not owned: whoever installed it has to keep it alive for as long as this object
    // lives.
    const LanguageModule* m_Previous;
    LanguageModule m_Module;
};

}  // namespace save_text

TEST(SaveText, NamesTheFileAndTheReasonInBothLanguages)
{
    // The non-ASCII name shows that the path comes through unchanged in both languages.
    const QString path = QStringLiteral("/work/参数.xml");
    const struct
    {
        // Several error numbers share one reason: ENOSPC with EDQUOT, and EACCES with EPERM. EIO
        // and EFBIG have no text of their own, so the system's English words are expected even
        // under the Chinese module.
        int error;
        const char* english;
        const char* chinese;
    } cases[] = {
        {ENOSPC, "the disk is full or the user's quota is used up", "磁盘已满或用户配额已用完"},
        {EDQUOT, "the disk is full or the user's quota is used up", "磁盘已满或用户配额已用完"},
        {EROFS, "the file system is read-only", "文件系统为只读"},
        {EACCES, "the user running the program may not write there", "运行本程序的用户无权写入该位置"},
        {EPERM, "the user running the program may not write there", "运行本程序的用户无权写入该位置"},
        // Anything else in the system's words.
        {EIO, "Input/output error", "Input/output error"},
        {EFBIG, "File too large", "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        {
            // The braces end this module's life before the Chinese one is installed, so each block
            // starts from the module the test began with.
            save_text::InLanguage english("English");
            EXPECT_EQ(SaveFailureReason(c.error), QString::fromUtf8(c.english));
            // 3107 supplies the opening words; the path, a colon, the reason and a full stop
            // follow. For EROFS this ends in "/work/参数.xml: the file system is read-only."
            EXPECT_EQ(SaveFailureText(LoadLangString(3107), path, c.error),
                      QStringLiteral("The parameter file could not be saved. /work/参数.xml: ") +
                          QString::fromUtf8(c.english) + QStringLiteral("."));
            // Here the whole sentence is one template that takes path and reason. Passing both to
            // a single arg call fills them in one pass, so a percent sign in the path cannot be
            // taken for the second place.
            EXPECT_EQ(LoadLangString(9160).arg(path, SaveFailureReason(c.error)),
                      QStringLiteral("The last choices could not be saved to /work/参数.xml: ") +
                          QString::fromUtf8(c.english) + QStringLiteral(". The previous file is kept."));
        }
        {
            save_text::InLanguage chinese("Chinese");
            EXPECT_EQ(SaveFailureReason(c.error), QString::fromUtf8(c.chinese));
            // The joining marks change with the language too: a full-width colon and full stop
            // without a space, where English has ": " and ".".
            EXPECT_EQ(SaveFailureText(LoadLangString(3107), path, c.error),
                      QStringLiteral("参数文件保存失败！/work/参数.xml：") + QString::fromUtf8(c.chinese) +
                          QStringLiteral("。"));
            EXPECT_EQ(LoadLangString(9160).arg(path, SaveFailureReason(c.error)),
                      QStringLiteral("无法将上次的选择保存到 /work/参数.xml：") + QString::fromUtf8(c.chinese) +
                          QStringLiteral("。已保留原文件。"));
        }
    }
}

// The files a save keeps are named, and why, in both languages.
TEST(SaveText, TheKeptFilesTextsNameTheFile)
{
    const QString path = QStringLiteral("/work/p.xml");
    const struct
    {
        // The ids form two pairs. 9660 and 9661 speak of missing write permission, 9662 and 9663
        // of hard links; in each pair the first is about the parameter file and the second about
        // the last choices.
        int id;
        const char* english;
        const char* chinese;
    } cases[] = {
        {9660, "The parameter file /work/p.xml was not saved: the user running the program may not write it. "
               "The file is kept as it was.",
         "参数文件 /work/p.xml 未保存：运行本程序的用户无权写入该文件，已保留原文件。"},
        {9661, "The last choices were not saved: the user running the program may not write /work/p.xml, so it "
               "is kept as it stands. This is said once a run.",
         "上次的选择未保存：运行本程序的用户无权写入 /work/p.xml，已保持原样。本次运行只提示这一次。"},
        {9662, "The parameter file /work/p.xml was not saved: it has other names (hard links), which a new file "
               "would leave with the old text. The file is kept as it was; save under another name, or remove "
               "its other names first.",
         "参数文件 /work/p.xml 未保存：该文件还有其他名称（硬链接），新文件会让它们仍保留旧内容。已保留原文件；"
         "请另存为其他名称，或先删除它的其他名称。"},
        {9663, "The last choices were not saved: /work/p.xml has other names (hard links), which a new file would "
               "leave with the old text, so it is kept as it stands. This is said once a run.",
         "上次的选择未保存：/work/p.xml 还有其他名称（硬链接），新文件会让它们仍保留旧内容，因此已保持原样。"
         "本次运行只提示这一次。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        {
            save_text::InLanguage english("English");
            // The path is the one argument, because the reason is already written into each
            // template.
            EXPECT_EQ(LoadLangString(c.id).arg(path), QString::fromUtf8(c.english));
        }
        {
            save_text::InLanguage chinese("Chinese");
            EXPECT_EQ(LoadLangString(c.id).arg(path), QString::fromUtf8(c.chinese));
        }
    }
}

// A refusal says what refused: the entry that is no regular file, the link, the attribute or
// the folder; in the parameter file's status and in the last choices' box, in both languages.
TEST(SaveText, EachRefusalSaysWhatRefused)
{
    const QString path = QStringLiteral("/work/参数.xml");
    const struct
    {
        // The fields are the kind, an error number, a name or path, and the file type bits; a row
        // fills just those its kind reports. NotRegular uses the type, Attribute the error number
        // and attribute name, Failed the error number alone, and the link, change and folder kinds
        // a path.
        SaveRefusal refusal;
        // The type bits choose the noun: character and block devices both read "a device", and a
        // type of 0 falls back to a sentence that names no kind of entry.
        const char* english;
        // The Attribute row keeps "Permission denied" in English inside the Chinese sentence,
        // since the system's own words are inserted untranslated.
        const char* chinese;
    } cases[] = {
        {{SaveRefusal::NotRegular, 0, {}, S_IFIFO},
         "it is a named pipe (FIFO), not a regular file; a save replaces only regular files",
         "它是命名管道（FIFO），不是普通文件；保存只会替换普通文件"},
        {{SaveRefusal::NotRegular, 0, {}, S_IFSOCK},
         "it is a socket, not a regular file; a save replaces only regular files",
         "它是套接字，不是普通文件；保存只会替换普通文件"},
        {{SaveRefusal::NotRegular, 0, {}, S_IFCHR},
         "it is a device, not a regular file; a save replaces only regular files",
         "它是设备，不是普通文件；保存只会替换普通文件"},
        {{SaveRefusal::NotRegular, 0, {}, S_IFBLK},
         "it is a device, not a regular file; a save replaces only regular files",
         "它是设备，不是普通文件；保存只会替换普通文件"},
        {{SaveRefusal::NotRegular, 0, {}, S_IFDIR},
         "it is a folder, not a regular file; a save replaces only regular files",
         "它是文件夹，不是普通文件；保存只会替换普通文件"},
        {{SaveRefusal::NotRegular, 0, {}, 0},
         "it is not a regular file; a save replaces only regular files",
         "它不是普通文件；保存只会替换普通文件"},
        {{SaveRefusal::ForeignLink, 0, QStringLiteral("/shared/链接.xml"), 0},
         "the link /shared/链接.xml is another user's and does not lead to a file or folder of theirs, so a save "
         "does not follow it",
         "链接 /shared/链接.xml 属于其他用户，且不指向该用户自己的文件或文件夹，因此保存不会经由它写入"},
        {{SaveRefusal::Changed, 0, QStringLiteral("/shared/cfg/参数.xml"), 0},
         "/shared/cfg/参数.xml changed while it was being saved (a folder or link on its way, or the file, was "
         "replaced or moved), so the save was stopped and nothing was written",
         "保存期间 /shared/cfg/参数.xml 发生了变化（途中的文件夹或链接、或该文件本身被替换或移动），因此保存已停止，"
         "未写入任何内容"},
        {{SaveRefusal::Attribute, EACCES, QStringLiteral("user.note"), 0},
         "its access control list or attribute user.note could not be copied to the new file (Permission "
         "denied), which would have lost it",
         "无法将其访问控制列表或属性 user.note 复制到新文件（Permission denied），新文件会失去它"},
        {{SaveRefusal::FolderNotWritable, 0, QStringLiteral("/work/站"), 0},
         "the folder /work/站 does not let the user running the program create or replace files in it (no "
         "write access to the folder)",
         "文件夹 /work/站 不允许运行本程序的用户在其中创建或替换文件（对该文件夹没有写权限）"},
        {{SaveRefusal::FolderSticky, 0, QStringLiteral("/tmp"), 0},
         "the folder /tmp does not let the user running the program replace this file in it (the folder is "
         "sticky and the file is another user's)",
         "文件夹 /tmp 不允许运行本程序的用户替换其中的这个文件（该文件夹设有粘滞位，而该文件属于其他用户）"},
        // A failure keeps the system's reason.
        {{SaveRefusal::Failed, EROFS, {}, 0}, "the file system is read-only", "文件系统为只读"},
    };
    for (const auto& c : cases) {
        // The English reason labels the row, because six rows share the NotRegular kind and the
        // kind alone would not tell them apart.
        SCOPED_TRACE(c.english);
        {
            save_text::InLanguage english("English");
            EXPECT_EQ(SaveRefusalReason(c.refusal), QString::fromUtf8(c.english));
            // This overload takes the refusal in place of an error number and builds the same
            // sentence around it. The Failed row with EROFS therefore reads exactly as the plain
            // error number does.
            EXPECT_EQ(SaveFailureText(LoadLangString(3107), path, c.refusal),
                      QStringLiteral("The parameter file could not be saved. /work/参数.xml: ") +
                          QString::fromUtf8(c.english) + QStringLiteral("."));
            // The first argument is the file being saved, while the reason may name another path.
            // A refused folder gives "not saved to /work/参数.xml: the folder /work/站 does not let
            // ...", and a reader needs both.
            EXPECT_EQ(LoadLangString(9788).arg(path, SaveRefusalReason(c.refusal)),
                      QStringLiteral("The last choices were not saved to /work/参数.xml: ") +
                          QString::fromUtf8(c.english) +
                          QStringLiteral(". Nothing was changed. This is said once a run."));
        }
        {
            save_text::InLanguage chinese("Chinese");
            EXPECT_EQ(SaveRefusalReason(c.refusal), QString::fromUtf8(c.chinese));
            EXPECT_EQ(SaveFailureText(LoadLangString(3107), path, c.refusal),
                      QStringLiteral("参数文件保存失败！/work/参数.xml：") + QString::fromUtf8(c.chinese) +
                          QStringLiteral("。"));
            EXPECT_EQ(LoadLangString(9788).arg(path, SaveRefusalReason(c.refusal)),
                      QStringLiteral("上次的选择未保存到 /work/参数.xml：") + QString::fromUtf8(c.chinese) +
                          QStringLiteral("。未作任何更改。本次运行只提示这一次。"));
        }
    }
}
