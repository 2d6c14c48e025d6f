"""Automatic-calibration flows (AutoSetFlowXml.xml): one or more flows per device line.

Every step writes all eight fields, so no step inherits a field from the step before it.
Readings of the reference multimeter come in volts or amperes; the formula "*1000" turns
amperes into milliamperes. The calibrator gateway answers in the unit of the point.

The meter and the calibrator's measuring input and source are wired by hand, and a station
calibrates one model after another: no flow knows where the last one left them. So every flow
starts by saying where each instrument it uses goes, in a box of fixed words (wire()) before its
first point, and then asks for every change of terminal or function before the point that needs it.

Every box says its words in Chinese, then " / ", then the same in English.
"""

from xmlout import E

FIELDS = ("CommandStr", "modelName", "region", "actionCommand", "targetObject", "valueRecv",
          "valueSend", "timeStamp")


def step(text, region, action, target="", recv="", send=""):
    return (text, region, action, target, recv, send)


# The fixed words of a wiring box: instrument, terminal, function (Chinese, English).
INSTRUMENTS = {"meter": ("万用表", "the meter"),
               "measure": ("校准仪测量端", "the calibrator's measuring input"),
               "source": ("校准仪输出端", "the calibrator's source")}
TERMINALS = {"meter": ("输出", "output"), "measure": ("输出", "output"), "source": ("输入", "input")}
FUNCTIONS = {"A": ("电流档", "current"), "V": ("电压档", "voltage")}


def need(instrument, channel, function):
    """What the next point needs of an instrument; wired() turns it into a box or nothing."""
    return ("need", instrument, channel or "CH1", function)


def wire(instrument, channel, function):
    who, who_en = INSTRUMENTS[instrument]
    where, where_en = TERMINALS[instrument]
    fn, fn_en = FUNCTIONS[function]
    return ask("SettingDlg", f"请将{who}接到{channel}{where}并切换到{fn}后确定 / "
                             f"Connect {who_en} to the {channel} {where_en} and set it to {fn_en}, then press OK")


def starts_point(s):
    """A step that belongs to a calibration point: a need, a step on the page's points, or the
    box asking for a point's reference."""
    return (s[0] == "need" or s[1] in ("SettingCalibrate", "SettingGetValue")
            or (s[2] == "PopOutMsgBox" and s[4].startswith("请接入")))


def wired(steps):
    """The steps with a box for every instrument used before the first point, where its first
    point needs it, and a box before every later change (see the module's note)."""
    first = {}
    for s in steps:
        if s[0] == "need":
            first.setdefault(s[1], (s[2], s[3]))
    at = {}
    out = []
    for s in steps:
        if first and not at and starts_point(s):
            for instrument, (channel, function) in first.items():
                out.append(wire(instrument, channel, function))
                at[instrument] = (channel, function)
        if s[0] != "need":
            out.append(s)
            continue
        _, instrument, channel, function = s
        if at.get(instrument) != (channel, function):
            out.append(wire(instrument, channel, function))
        at[instrument] = (channel, function)
    return out


def show(tab, text=None):
    names = {"SettingDlg": "标定", "ConfigDlg": "组态", "MonitorDlg": "监控", "DebugDlg": "调试"}
    return step(text or f"切换到{names.get(tab, tab)}页面", "Null", "ShowWindow", tab)


def ask(tab, message, english=None):
    """A box; english, when given, is put after the Chinese words in the one form every box has."""
    if english is not None:
        message = f"{message} / {english}"
    return step("提示: " + message, "Null", "PopOutMsgBox", tab, message)


def in_english(label):
    return label.replace("冷端", "cold-junction ")


def wait(ms):
    return step(f"等待{ms}ms", "Null", "Wait", "", str(ms))


def measure(key, text):
    return step(text, "SettingCalibrate", "CalibrateToScreen", key)


def save(key):
    return step(f"保存{key}", "SettingCalibrate", "SaveValueFromScreen", key)


def meter(key, formula=""):
    return step(f"万用表读数写入{key}", "SettingCalibrate", "ReadMuiltimeterToScreen", key, "",
                formula)


def output_point(key, label, formula="*1000", channel="CH1", function="A"):
    """Drive an output point, read it with the multimeter, store it."""
    return [need("meter", channel, function), measure(key, f"输出{label}"), wait(1000),
            meter(key, formula), save(key)]


def input_point(key, label, tab="SettingDlg", message=None):
    """Ask for a reference signal, measure the input, store it."""
    box = (ask(tab, message) if message else
           ask(tab, f"请接入{label}标准信号后确定", f"Connect the {in_english(label)} reference, then press OK"))
    return [box, measure(key, f"{label}输入标定"), save(key)]


def source_point(source, key, label, channel="CH1"):
    """Let the calibrator source the reference, measure the input, store it."""
    function = "V" if source.endswith("VOut") else "A"
    return [need("source", channel, function),
            step(f"校准仪输出{label}", "SettingCalibrate", source, key), wait(2000),
            measure(key, f"{label}输入标定"), save(key)]


def calibrator_output(key, label, channel="CH1"):
    """Drive an output point and let the calibrator measure it."""
    return [need("measure", channel, "A"), measure(key, f"输出{label}"), wait(1000),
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


DONE = ("自动标定完成", "Calibration complete")
STILL_DRIVEN = ("最后标定的输出点仍在输出，请在标定页面按“退出”结束输出",
                "The last output point calibrated is still driven: press Exit on the calibration page to end it")
# Lines whose page sends the end command (511/13) after every output save and input measurement:
# the device drives nothing once such a step is done.
ENDS_DRIVE = ("Ostra", "Rundel", "Yelvan")


def done(*notes):
    """The closing box, with notes (Chinese, English) after its words."""
    zh, en = DONE
    for note_zh, note_en in notes:
        zh, en = f"{zh}。{note_zh}", f"{en}. {note_en}"
    return [ask("ConfigDlg", zh, en)]


def is_done(s):
    return s[2] == "PopOutMsgBox" and s[4].startswith(DONE[0])


def drives(step_):
    """An output point's drive (measure() on an output key): the device drives until told to stop."""
    key = step_[3]
    return (step_[2] == "CalibrateToScreen"
            and (key.startswith(("Cali4mA", "Cali20mA", "CalibOutput", "Calib0mA", "Calib4mA", "Calib20mA"))
                 or step_[0].startswith("输出")))


def finished(line, steps):
    """The closing box of a flow that left an output driven says so: on a line whose steps end
    the drive, the last one did."""
    if line in ENDS_DRIVE or not any(drives(s) for s in steps):
        return steps
    out = []
    for s in steps:
        if is_done(s):
            zh, en = s[4].split(" / ", 1)
            s = ask(s[3], f"{zh}。{STILL_DRIVEN[0]}", f"{en}. {STILL_DRIVEN[1]}")
        out.append(s)
    return out


# What the meter reads on an output and how its formula brings the reading to the page's
# scale in the range the page starts in: amperes as milliamperes ("*1000"); volts as volts on a
# page that starts in a voltage range or stores volts (Rundel CH1, Hesk); an Ostra voltage output
# read in volts on a page that starts in "0/4-20mA", where 2 V and 10 V are the register's 4 and
# 20 ("*2").
CURRENT = ("4mA", "20mA", "*1000")


def outputs(channels, quantity=CURRENT, calibrator=False):
    """Both points of each output channel ("CH1", ...; "" for a page with unnumbered keys)."""
    low, high, formula = quantity
    steps = []
    for ch in channels:
        # A page whose CH1 keys carry no channel (Dorsalo) still says which channel it drives.
        label = f"{ch} " if ch else ("CH1 " if len(channels) > 1 else "")
        if calibrator:
            steps += calibrator_output(f"CalibOutput4mA{ch}", f"{label}4mA", ch)
            steps += calibrator_output(f"CalibOutput20mA{ch}", f"{label}20mA", ch)
        else:
            function = "A" if low.endswith("mA") else "V"
            steps += output_point(f"Cali4mA{ch}", f"{label}{low}", formula, ch, function)
            steps += output_point(f"Cali20mA{ch}", f"{label}{high}", formula, ch, function)
    return steps


def inputs(points):
    """Reference inputs: (key, reference, channel or "" [, the box's own words])."""
    steps = []
    for key, ref, ch, *message in points:
        steps += input_point(key, f"{ch} {ref}" if ch else ref, message=message[0] if message else None)
    return steps


# The Wend-U page's CH2 300.1 Ω point stores what the unit already holds for it (its read-back
# register 424), whatever is connected: the box asks for nothing, and the closing box says the
# point kept the unit's own value.
WEND_CH2_RTD = ("CH2 300.1Ω点无需接入信号，请按确定：此点存入仪表已存的CH2热电阻标定值（寄存器424），与所接信号无关 / "
                "Nothing needs connecting for the CH2 300.1Ω point, press OK: it stores the CH2 RTD calibration "
                "value the unit already holds (its register 424), whatever is connected")
WEND_CH2_KEPT = ("CH2 300.1Ω点保留了仪表原有的标定值", "The CH2 300.1Ω point kept the unit's own calibration value")


# The Ostra resistance pages compute the 10 kΩ point in the 0-10 kΩ input (code 67) only; the
# flow does not change the unit's configuration.
OSTRA_KOHM_CODE = ("请确认仪表输入类型为0-10kΩ（输入代码67）后确定：其他输入类型下10kΩ点无法标定，本流程不修改组态 / "
                   "Make sure the unit's input type is 0-10 kΩ (input code 67), then press OK: in another "
                   "input type the 10 kΩ point cannot be calibrated, and this flow does not change the configuration")


RTD = "300.1Ω"
MV = "100mV"
KOHM = "10kΩ"


def ostra_flows():
    volts = ("2V", "10V", "*2")
    out = []
    for name, ins, chans, quantity in [
        ("AutoCali_Ostra", [("CaliRtdCH1", RTD, "")], ["CH1"], CURRENT),
        ("AutoCali_Ostra_mV", [("CaliMVCH1", MV, "")], ["CH1"], CURRENT),
        ("AutoCali_Ostra_TC", [("CaliRtdCH1", RTD, ""), ("CaliMVCH1", MV, "")], ["CH1"], CURRENT),
        ("AutoCali_Ostra_P", [("CaliRtdCH1", KOHM, "")], ["CH1"], CURRENT),
        ("AutoCali_Ostra_U1", [("CaliRtdCH1", RTD, ""), ("CaliMVCH1", MV, "")], ["CH1", "CH2"],
         CURRENT),
        ("AutoCali_Ostra_U2", [("CaliRtdCH1", RTD, "CH1"), ("CaliRtdCH2", RTD, "CH2"),
                               ("CaliMVCH1", MV, "CH1"), ("CaliMVCH2", MV, "CH2")],
         ["CH1", "CH2"], CURRENT),
        ("AutoCali_Ostra_V", [("CaliRtdCH1", RTD, "")], ["CH1"], volts),
        ("AutoCali_Ostra_TV", [("CaliRtdCH1", RTD, ""), ("CaliMVCH1", MV, "")], ["CH1"], volts),
        ("AutoCali_Ostra_PV", [("CaliRtdCH1", KOHM, "")], ["CH1"], volts),
    ]:
        check = ["OutHigh"] if ins == [("CaliMVCH1", MV, "")] else ["OutHigh", "OutLow"]
        first = [ask("SettingDlg", OSTRA_KOHM_CODE)] if ins == [("CaliRtdCH1", KOHM, "")] else []
        out.append((name, "Ostra", [show("SettingDlg")] + first + inputs(ins)
                    + outputs(chans, quantity) + config_check(check) + done()))
    return out


def rundel_flows():
    volts = ("2V", "10V", "")
    ch1 = outputs(["CH1"], volts)
    return [
        ("AutoCali_Rundel", "Rundel", [show("SettingDlg")] + ch1 + config_check(["OutBreak"]) + done()),
        ("AutoCali_Rundel_2", "Rundel",
         [show("SettingDlg")] + ch1 + outputs(["CH2"]) + config_check(["OutBreak"]) + done()),
    ]


def hesk_flow(name, ins, outs):
    steps = [show("SettingDlg")]
    for source, key, label in ins:
        steps += source_point(source, key, label)
    for key, label, formula in outs:
        steps += output_point(key, label, formula, "CH1", "A" if formula == "*1000" else "V")
    return (name, "Hesk", steps + done())


def lumbo_flow(name, channels):
    return (name, "Lumbo", [show("SettingDlg")]
            + source_point("MC620mAOut", "CalibInput20mA", "20mA")
            + outputs([f"CH{n}" for n in range(1, channels + 1)], calibrator=True) + done())


def wend_flow(name, ins, chans, check=()):
    kept = [WEND_CH2_KEPT] if any(len(point) > 3 and point[3] == WEND_CH2_RTD for point in ins) else []
    return (name, "Wend", [show("SettingDlg")] + inputs(ins) + outputs(chans)
            + (config_check(list(check)) if check else []) + done(*kept))


def sorrel_flow():
    steps = [show("SettingDlg")]
    for n in (1, 2, 3):
        steps += source_point("MC620mAOut", f"CalibInput20mACH{n}", f"CH{n} 20mA", f"CH{n}")
        steps += calibrator_output(f"CalibOutput4mACH{n}", f"CH{n} 4mA", f"CH{n}")
        steps += calibrator_output(f"CalibOutput20mACH{n}", f"CH{n} 20mA", f"CH{n}")
    return ("AutoCali_Sorrel", "Sorrel", steps + done())


def flows():
    # The Brennik family's pages show the input points of the model's input type only.
    family_rest = (outputs([""]) + [step("读取温度", "SettingGetValue", "GetValueToData", "GetValuePV")]
                   + done())
    dorsalo_rest = (outputs(["", "CH2"]) + [step("读取温度", "SettingGetValue", "GetValueToData", "GetValuePV")]
                    + done())
    brennik_rest = [measure("CaliMasterVCC12V", "测量12V电源"), save("CaliMasterVCC12V"),
                    measure("CaliMasterVCC3V", "测量3V电源"), save("CaliMasterVCC3V")] + family_rest
    return ostra_flows() + rundel_flows() + [
        hesk_flow("AutoCali_Hesk",
                  [("MC64mAOut", "CalibInput4mA", "4mA"), ("MC620mAOut", "CalibInput20mA", "20mA"),
                   ("MC61VOut", "CalibInput1V", "1V"), ("MC610VOut", "CalibInput10V", "10V")],
                  [("CalibOutput4mA", "4mA", "*1000"), ("CalibOutput20mA", "20mA", "*1000"),
                   ("CalibOutput1V", "1V", ""), ("CalibOutput10V", "10V", "")]),
        hesk_flow("AutoCali_Hesk_V",
                  [("MC61VOut", "CalibInput1V", "1V"), ("MC610VOut", "CalibInput10V", "10V")],
                  [("CalibOutput1V", "1V", ""), ("CalibOutput10V", "10V", "")]),
        hesk_flow("AutoCali_Hesk_PV",
                  [("MC61VOut", "CalibInputP1V", "1V"), ("MC610VOut", "CalibInputP10V", "10V")],
                  [("CalibOutputP1V", "1V", ""), ("CalibOutputP10V", "10V", "")]),
        lumbo_flow("AutoCali_Lumbo", 2),
        lumbo_flow("AutoCali_Lumbo_3", 3),
        lumbo_flow("AutoCali_Lumbo_4", 4),
        ("AutoCali_Brennik_RTD", "Brennik",
         [show("SettingDlg")] + input_point("CaliRtd", RTD) + brennik_rest),
        ("AutoCali_Brennik_TC", "Brennik",
         [show("SettingDlg")] + input_point("CaliMV", MV) + brennik_rest),
        ("AutoCali_Brennik_TC_CJC", "Brennik",
         [show("SettingDlg")] + input_point("CaliRtd", "冷端" + RTD)
         + input_point("CaliMV", MV) + brennik_rest),
        ("AutoCali_Dorsalo_RTD", "Dorsalo",
         [show("SettingDlg")] + input_point("CaliRtd", RTD) + dorsalo_rest),
        ("AutoCali_Dorsalo_TC", "Dorsalo",
         [show("SettingDlg")] + input_point("CaliRtd", RTD) + input_point("CaliMV", MV)
         + dorsalo_rest),
        ("AutoCali_Nimbo_RTD", "Nimbo",
         [show("SettingDlg")] + input_point("CaliRtd", RTD) + family_rest),
        ("AutoCali_Nimbo_TC", "Nimbo",
         [show("SettingDlg")] + input_point("CaliRtd", RTD) + input_point("CaliMV", MV)
         + family_rest),
        ("AutoCali_Cavel", "Cavel",
         [show("SettingDlg")] + inputs([("CaliRtdCH1", RTD, "CH1"), ("CaliRtdCH2", RTD, "CH2"),
                                        ("CaliMVCH1", MV, "CH1"), ("CaliMVCH2", MV, "CH2")])
         + done()),
        wend_flow("AutoCali_Wend", [("CaliRtdCH1", RTD, "")], ["CH1"], ["TemUpper"]),
        wend_flow("AutoCali_Wend_TC", [("CaliRtdCH1", RTD, ""), ("CaliMVCH1", MV, "")], ["CH1"],
                  ["TemUpper"]),
        wend_flow("AutoCali_Wend_U", [("CaliRtdCH1", RTD, "CH1"), ("CaliMVCH1", MV, "CH1"),
                                      ("CaliRtdCH2", RTD, "CH2", WEND_CH2_RTD), ("CaliMVCH2", MV, "CH2")],
                  ["CH1", "CH2"]),
        wend_flow("AutoCali_Wend_R", [("CaliRtdCH1", RTD, ""), ("CaliRCH1", "2999Ω", "")], ["CH1"]),
        wend_flow("AutoCali_Wend_mA", [("CaliMVCH1", "15mA", "")], ["CH1"]),
        wend_flow("AutoCali_Wend_V", [("CaliMVCH1", "5V", "")], ["CH1", "CH2"]),
        wend_flow("AutoCali_Wend_mV", [("CaliMVCH1", MV, "")], ["CH1"]),
        ("AutoCali_Yelvan", "Yelvan",
         [show("SettingDlg")] + input_point("CaliRtdCH1", RTD) + input_point("CaliMVCH1", MV)
         + outputs(["CH1"]) + config_check(["TemUpper", "AlarmHigh"]) + done()),
        ("AutoCali_Yelvan_TC", "Yelvan",
         [show("SettingDlg")] + input_point("CaliRtdCH1", RTD)
         + input_point("CaliMVCH1", MV) + config_check(["TemUpper", "AlarmHigh"]) + done()),
        ("AutoCali_Yelvan_mA", "Yelvan",
         [show("SettingDlg")] + source_point("MC64mAOut", "CaliYelvan4mAInput", "4mA")
         + source_point("MC620mAOut", "CaliYelvan20mAInput", "20mA") + outputs(["CH1"]) + done()),
        sorrel_flow(),
        ("AutoCali_JaskPruvo", "Jask-Pruvo",
         config_check(["FirmVer"]) + [wait(500)] + done()),
        ("AutoCali_JaskZindel", "Jask-Zindel",
         config_check(["InputType", "InputUpper", "InputLower"]) + done()),
        ("AutoCali_Pelko", "Nabbit-Pelko",
         [show("SettingDlg"), need("meter", "CH1", "A"),
          ask("SettingDlg", "请确认标定页面上0mA、4mA、20mA三点的原始值已调好"
                            "（按点的按钮输出，用上下箭头微调到万用表显示该点）",
              "Make sure the raw values of the 0 mA, 4 mA and 20 mA points on the calibration page are "
              "trimmed (press the point's button to drive it, then the arrows until the meter shows the point)")]
         + pelko_point("Calib0mA", "0mA") + pelko_point("Calib4mA", "4mA")
         + pelko_point("Calib20mA", "20mA") + config_check(["DevID"]) + done()),
    ]


def build():
    tops = []
    for name, line, steps in flows():
        steps = finished(line, wired(steps))
        f = E("Flow", [("name", name)])
        for s in steps:
            values = (s[0], line, s[1], s[2], s[3], s[4], s[5], "")
            f.add(E("Step", [], [E(k, text=val) for k, val in zip(FIELDS, values)]))
        tops.append(f)
    return tops
