// Qt's own texts follow the interface language: standard buttons and the program's strings
// switch together.
#include "ShellFixture.h"
#include "app/LanguageModules.h"
#include "framework/LangString.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString CancelButtonText()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

}  // namespace

TEST(QtTranslations, StandardButtonsSpeakTheLanguageInForce)
{
    ShellFixture shell;  // the sample's last choice is Chinese
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(LoadLangString(3007), QStringLiteral("型号选择"));
    EXPECT_EQ(CancelButtonText(), QStringLiteral("取消"));

    shell.Dlg().ModelSelect().OnBnClickedLanguage();
    EXPECT_EQ(CancelButtonText(), QStringLiteral("Cancel"));

    shell.Dlg().ModelSelect().OnBnClickedLanguage();
    EXPECT_EQ(CancelButtonText(), QStringLiteral("取消"));

    FreeLanguageModules();
    EXPECT_EQ(CancelButtonText(), QStringLiteral("Cancel"));
}
