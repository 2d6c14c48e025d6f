/*
 * Checks that a plain Qt main window becomes visible when shown.
 */
#include <QMainWindow>
#include <gtest/gtest.h>

TEST(Smoke, MainWindowOpensOffscreen)
{
    QMainWindow window;
    window.show();
    EXPECT_TRUE(window.isVisible());
}
