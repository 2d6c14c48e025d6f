#include "comm/HeldValues.h"
#include "config/ConfigGlobals.h"
#include "lines/common/DeviceNumberPlaces.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test runs with a real QApplication on the offscreen platform, so widgets, timers and
// nested loops behave as in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Channels the tests open without a start are known by the model selected, with no line
    // nor number place, as a start that read nothing would leave them.
    CHeldValues::SetUnstartedDevice([] {
        PortDevice device = PortDeviceOf(g_Selection.modelName, g_Selection.modelName, g_Selection.version);
        device.line.clear();
        device.place = {};
        return device;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
