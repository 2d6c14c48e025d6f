#pragma once
// A calibration page's read-back boxes, clicked as the technician clicks them: each click
// enables or disables the value's edit with the box.
#include "framework/SettingPageBase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

inline void ExpectReadBackBoxesEnableTheirEdits(CMySettingDlgVP& page)
{
    int clicked = 0;
    for (CConfigObjProcess* value : page.m_Values.m_Items) {
        QCheckBox* box = value->m_pSelectBox;
        if (!box || !box->isVisible() || !box->isEnabled() || !value->m_pEdit)
            continue;
        SCOPED_TRACE(value->m_Key.toStdString());
        for (int i = 0; i < 2; ++i) {
            box->click();
            EXPECT_EQ(value->m_pEdit->isEnabled(), box->isChecked());
        }
        ++clicked;
    }
    EXPECT_GT(clicked, 0);
}
