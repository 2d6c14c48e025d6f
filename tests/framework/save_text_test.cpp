// What a failed save says, in both languages: its first words, the file and the system's reason.
#include "framework/LangString.h"
#include "framework/SaveText.h"
#include "platform/LanguageModule.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace save_text {

// Makes one installed language module the resource module while it lives.
class InLanguage
{
public:
    explicit InLanguage(const char* name) : m_Previous(ResourceModule())
    {
        EXPECT_TRUE(m_Module.Load(name));
        SetResourceModule(&m_Module);
    }
    ~InLanguage() { SetResourceModule(m_Previous); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    const LanguageModule* m_Previous;
    LanguageModule m_Module;
};

}  // namespace save_text

TEST(SaveText, NamesTheFileAndTheReasonInBothLanguages)
{
    const QString path = QStringLiteral("/work/参数.xml");
    const struct
    {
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
            save_text::InLanguage english("English");
            EXPECT_EQ(SaveFailureReason(c.error), QString::fromUtf8(c.english));
            EXPECT_EQ(SaveFailureText(LoadLangString(3107), path, c.error),
                      QStringLiteral("The parameter file could not be saved. /work/参数.xml: ") +
                          QString::fromUtf8(c.english) + QStringLiteral("."));
            EXPECT_EQ(LoadLangString(9160).arg(path, SaveFailureReason(c.error)),
                      QStringLiteral("The last choices could not be saved to /work/参数.xml: ") +
                          QString::fromUtf8(c.english) + QStringLiteral(". The previous file is kept."));
        }
        {
            save_text::InLanguage chinese("Chinese");
            EXPECT_EQ(SaveFailureReason(c.error), QString::fromUtf8(c.chinese));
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
            EXPECT_EQ(LoadLangString(c.id).arg(path), QString::fromUtf8(c.english));
        }
        {
            save_text::InLanguage chinese("Chinese");
            EXPECT_EQ(LoadLangString(c.id).arg(path), QString::fromUtf8(c.chinese));
        }
    }
}
