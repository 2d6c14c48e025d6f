#pragma once
// Shared pieces of the framework tests: the English language module, typed keys sent through
// the real event filters, and items that record what the page bases ask of them.
#include "framework/ParamObjects.h"
#include "framework/SetPointObjects.h"
#include "platform/LanguageModule.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// Loads the English module from beside the test executable (or from the sources).
inline const LanguageModule& EnglishModule()
{
    static LanguageModule module;
    if (!module.IsLoaded()) {
        if (!module.Load(QStringLiteral("English"), QCoreApplication::applicationDirPath()))
            module.Load(QStringLiteral("English"),
                        qEnvironmentVariable("TESSARIN_SOURCE_DIR") + QStringLiteral("/res/lang"));
    }
    return module;
}

class LanguageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnglishModule().IsLoaded());
        SetResourceModule(&EnglishModule());
    }
    void TearDown() override { SetResourceModule(nullptr); }
};

// Sends one key press (and release) to a widget the way typing does: through its event
// filters first. Returns true when the widget received the press (not swallowed).
inline void TypeKey(QWidget* target, int key, const QString& text = QString(),
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

inline void TypeText(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == QLatin1Char('.'))
            key = Qt::Key_Period;
        else if (c == QLatin1Char('-'))
            key = Qt::Key_Minus;
        else if (c == QLatin1Char('+'))
            key = Qt::Key_Plus;
        TypeKey(target, key, QString(c));
    }
}

// What items were asked to do, in order ("read DevID", "write OutHigh").
using CallLog = std::vector<QString>;

template <class Base>
class RecordingItem : public Base
{
public:
    CallLog* log = nullptr;
    bool fail = false;
    QString deviceValue = QStringLiteral("1");
    std::function<void()> during;  // runs inside the transfer, as a nested loop would

    bool ReadFromDevice(CDeviceComm*) override { return Transfer(QStringLiteral("read "), true); }
    bool WriteToDevice(CDeviceComm*) override { return Transfer(QStringLiteral("write "), false); }

private:
    bool Transfer(const QString& what, bool read)
    {
        if (log)
            log->push_back(what + this->m_Key);
        if (during)
            during();
        if (fail)
            return false;
        if (read)
            this->m_Value = deviceValue;
        return true;
    }
};

using RecordingEdit = RecordingItem<CObjEditProcess>;
using RecordingCombo = RecordingItem<CObjComboProcess>;
using RecordingDate = RecordingItem<CObjDatePickerProcess>;
using RecordingHidden = RecordingItem<CConfigObjProcess>;

class RecordingSetPoint : public CSetObjProcess
{
public:
    CallLog* log = nullptr;
    bool failStore = false;
    bool failLimits = false;

    bool WriteToDevice(CDeviceComm*) override
    {
        if (log)
            log->push_back(QStringLiteral("store ") + m_Key);
        return !failStore;
    }
    bool CheckLimits() override
    {
        if (log)
            log->push_back(QStringLiteral("limits ") + m_Key);
        return !failLimits;
    }
};
