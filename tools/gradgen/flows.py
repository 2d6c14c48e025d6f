"""Automatic-calibration flows (AutoSetFlowXml.xml): one or more flows per device line.

Every step writes all eight fields, so no step inherits a field from the step before it.
Readings of the reference multimeter come in volts or amperes; the formula "*1000" turns
amperes into milliamperes. The calibrator gateway answers in the unit of the point.
"""

from xmlout import E

FIELDS = ("CommandStr", "modelName", "region", "actionCommand", "targetObject", "valueRecv",
          "valueSend", "timeStamp")


def step(text, region, action, target="", recv="", send=""):
    return (text, region, action, target, recv, send)


def show(tab, text=None):
    names = {"SettingDlg": "标定", "ConfigDlg": "组态", "MonitorDlg": "监控", "DebugDlg": "调试"}
    return step(text or f"切换到{names.get(tab, tab)}页面", "Null", "ShowWindow", tab)


def ask(tab, message):
    return step("提示: " + message, "Null", "PopOutMsgBox", tab, message)


def wait(ms):
    return step(f"等待{ms}ms", "Null", "Wait", "", str(ms))


def measure(key, text):
    return step(text, "SettingCalibrate", "CalibrateToScreen", key)


def save(key):
    return step(f"保存{key}", "SettingCalibrate", "SaveValueFromScreen", key)


def meter(key, formula=""):
    return step(f"万用表读数写入{key}", "SettingCalibrate", "ReadMuiltimeterToScreen", key, "",
                formula)


def output_point(key, label, formula="*1000"):
    """Drive an output point, read it with the multimeter, store it."""
    return [measure(key, f"输出{label}"), wait(1000), meter(key, formula), save(key)]


def input_point(key, label, tab="SettingDlg"):
    """Ask for a reference signal, measure the input, store it."""
    return [ask(tab, f"请接入{label}标准信号后确定"), measure(key, f"{label}输入标定"), save(key)]


def source_point(source, key, label):
    """Let the calibrator source the reference, measure the input, store it."""
    return [step(f"校准仪输出{label}", "SettingCalibrate", source, key), wait(2000),
            measure(key, f"{label}输入标定"), save(key)]


def calibrator_output(key, label):
    """Drive an output point and let the calibrator measure it."""
    return [measure(key, f"输出{label}"), wait(1000),
            step(f"校准仪测量{label}", "SettingCalibrate", "MC6MeasureI", key, "", ""), save(key)]


def pelko_point(key, label):
    """A Nabbit-Pelko point is a raw converter value the technician trims on the page until the
    meter shows the point (no reading can stand for it); the flow drives and stores that value."""
    return [measure(key, f"输出{label}原始值"), wait(1000), save(key)]


def config_check(keys):
    steps = [show("ConfigDlg"), step("上传全部组态参数", "Config", "UploadToScreen", "AllObject")]
    for k in keys:
        steps.append(step(f"读取{k}", "Config", "UploadToData", k))
    return steps


def done():
    return [ask("ConfigDlg", "自动标定完成")]


def flows():
    ostra_out = output_point("Cali4mACH1", "4mA") + output_point("Cali20mACH1", "20mA")
    ostra_v = (output_point("Cali4mACH1", "2V", formula="") +
               output_point("Cali20mACH1", "10V", formula=""))
    # The Brennik family's pages show the input points of the model's input type only.
    family_rest = (output_point("Cali4mA", "4mA") + output_point("Cali20mA", "20mA")
                   + [step("读取温度", "SettingGetValue", "GetValueToData", "GetValuePV")] + done())
    brennik_rest = [measure("CaliMasterVCC12V", "测量12V电源"), save("CaliMasterVCC12V"),
                    measure("CaliMasterVCC3V", "测量3V电源"), save("CaliMasterVCC3V")] + family_rest
    return [
        ("AutoCali_Ostra", "Ostra",
         [show("SettingDlg")] + input_point("CaliRtdCH1", "300.1Ω") + ostra_out
         + config_check(["OutHigh", "OutLow"]) + done()),
        ("AutoCali_Ostra_mV", "Ostra",
         [show("SettingDlg")] + input_point("CaliMVCH1", "100mV") + ostra_out
         + config_check(["OutHigh"]) + done()),
        ("AutoCali_Ostra_V", "Ostra",
         [show("SettingDlg")] + input_point("CaliRtdCH1", "300.1Ω") + ostra_v
         + config_check(["OutHigh", "OutLow"]) + done()),
        ("AutoCali_Rundel", "Rundel",
         [show("SettingDlg")] + ostra_out + config_check(["OutBreak"]) + done()),
        ("AutoCali_Hesk", "Hesk",
         [show("SettingDlg")] + source_point("MC64mAOut", "CalibInput4mA", "4mA")
         + source_point("MC620mAOut", "CalibInput20mA", "20mA")
         + output_point("CalibOutput4mA", "4mA") + output_point("CalibOutput20mA", "20mA")
         + done()),
        ("AutoCali_Hesk_V", "Hesk",
         [show("SettingDlg")] + source_point("MC61VOut", "CalibInput1V", "1V")
         + source_point("MC610VOut", "CalibInput10V", "10V")
         + output_point("CalibOutput1V", "1V", "") + output_point("CalibOutput10V", "10V", "")
         + done()),
        ("AutoCali_Hesk_PV", "Hesk",
         [show("SettingDlg")] + source_point("MC61VOut", "CalibInputP1V", "1V")
         + source_point("MC610VOut", "CalibInputP10V", "10V")
         + output_point("CalibOutputP1V", "1V", "") + output_point("CalibOutputP10V", "10V", "")
         + done()),
        ("AutoCali_Lumbo", "Lumbo",
         [show("SettingDlg")] + source_point("MC620mAOut", "CalibInput20mA", "20mA")
         + calibrator_output("CalibOutput4mACH1", "CH1 4mA")
         + calibrator_output("CalibOutput20mACH1", "CH1 20mA")
         + calibrator_output("CalibOutput4mACH2", "CH2 4mA")
         + calibrator_output("CalibOutput20mACH2", "CH2 20mA") + done()),
        ("AutoCali_Brennik_RTD", "Brennik",
         [show("SettingDlg")] + input_point("CaliRtd", "300.1Ω") + brennik_rest),
        ("AutoCali_Brennik_TC", "Brennik",
         [show("SettingDlg")] + input_point("CaliMV", "100mV") + brennik_rest),
        ("AutoCali_Brennik_TC_CJC", "Brennik",
         [show("SettingDlg")] + input_point("CaliRtd", "冷端300.1Ω")
         + input_point("CaliMV", "100mV") + brennik_rest),
        ("AutoCali_Dorsalo_RTD", "Dorsalo",
         [show("SettingDlg")] + input_point("CaliRtd", "300.1Ω") + family_rest),
        ("AutoCali_Dorsalo_TC", "Dorsalo",
         [show("SettingDlg")] + input_point("CaliRtd", "300.1Ω") + input_point("CaliMV", "100mV")
         + family_rest),
        ("AutoCali_Nimbo_RTD", "Nimbo",
         [show("SettingDlg")] + input_point("CaliRtd", "300.1Ω") + family_rest),
        ("AutoCali_Nimbo_TC", "Nimbo",
         [show("SettingDlg")] + input_point("CaliRtd", "300.1Ω") + input_point("CaliMV", "100mV")
         + family_rest),
        ("AutoCali_Cavel", "Cavel",
         [show("SettingDlg")] + input_point("CaliRtdCH1", "CH1 300.1Ω")
         + input_point("CaliRtdCH2", "CH2 300.1Ω") + input_point("CaliMVCH1", "CH1 100mV")
         + input_point("CaliMVCH2", "CH2 100mV") + done()),
        ("AutoCali_Wend", "Wend",
         [show("SettingDlg")] + input_point("CaliRtdCH1", "300.1Ω")
         + output_point("Cali4mACH1", "4mA") + output_point("Cali20mACH1", "20mA")
         + config_check(["TemUpper"]) + done()),
        ("AutoCali_Wend_Signal", "Wend",
         [show("SettingDlg")] + input_point("CaliMVCH1", "CH1")
         + output_point("Cali4mACH1", "4mA") + output_point("Cali20mACH1", "20mA") + done()),
        ("AutoCali_Yelvan", "Yelvan",
         [show("SettingDlg")] + input_point("CaliRtdCH1", "300.1Ω")
         + output_point("Cali4mACH1", "4mA") + output_point("Cali20mACH1", "20mA")
         + config_check(["TemUpper", "AlarmHigh"]) + done()),
        ("AutoCali_Yelvan_TC", "Yelvan",
         [show("SettingDlg")] + input_point("CaliRtdCH1", "300.1Ω")
         + input_point("CaliMVCH1", "100mV") + config_check(["TemUpper", "AlarmHigh"]) + done()),
        ("AutoCali_Yelvan_mA", "Yelvan",
         [show("SettingDlg")] + source_point("MC64mAOut", "CaliYelvan4mAInput", "4mA")
         + source_point("MC620mAOut", "CaliYelvan20mAInput", "20mA")
         + output_point("Cali4mACH1", "4mA") + output_point("Cali20mACH1", "20mA") + done()),
        ("AutoCali_Sorrel", "Sorrel",
         [show("SettingDlg")] + source_point("MC620mAOut", "CalibInput20mACH1", "CH1 20mA")
         + calibrator_output("CalibOutput4mACH1", "CH1 4mA")
         + calibrator_output("CalibOutput20mACH1", "CH1 20mA") + done()),
        ("AutoCali_JaskPruvo", "Jask-Pruvo",
         config_check(["FirmVer"]) + [wait(500)] + done()),
        ("AutoCali_JaskZindel", "Jask-Zindel",
         config_check(["InputType", "InputUpper", "InputLower"]) + done()),
        ("AutoCali_Pelko", "Nabbit-Pelko",
         [show("SettingDlg"),
          ask("SettingDlg", "请确认标定页面上0mA、4mA、20mA三点的原始值已调好"
                            "（按点的按钮输出，用上下箭头微调到万用表显示该点）")]
         + pelko_point("Calib0mA", "0mA") + pelko_point("Calib4mA", "4mA")
         + pelko_point("Calib20mA", "20mA") + config_check(["DevID"]) + done()),
    ]


def build():
    tops = []
    for name, line, steps in flows():
        f = E("Flow", [("name", name)])
        for s in steps:
            values = (s[0], line, s[1], s[2], s[3], s[4], s[5], "")
            f.add(E("Step", [], [E(k, text=val) for k, val in zip(FIELDS, values)]))
        tops.append(f)
    return tops
