#include "app/HeldValuesQuestion.h"
#include "support/TestProgress.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test runs with a real QApplication on the offscreen platform, so widgets, timers and
// nested loops behave as in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program's main: the held values speak through the application's texts.
    InstallHeldValueTexts();
    ::testing::InitGoogleTest(&argc, argv);
    TestProgressFile::InstallFromEnvironment();
    return RUN_ALL_TESTS();
}
