"""The model catalogue of the sample installation (ModelXml.xml).

One series per device line; every version names the page keys of each tab, the identity
check, the serial framing and the calibration flow, and carries the feature record of its
line. Lines with hardware variants get one model per variant.
"""

from xmlout import E

# Write-authorisation codes (start and end byte of register frames in the "User" release).
CODES_BRENNIK = (165, 90)   # 0xA5 0x5A: Brennik, Dorsalo, Nimbo, Cavel
CODES_WEND = (182, 107)     # 0xB6 0x6B
CODES_YELVAN = (195, 60)    # 0xC3 0x3C


def fmt(v):
    if isinstance(v, bool):
        return "Yes" if v else "No"
    if isinstance(v, float):
        return repr(v)
    return str(v)


def feature(tag, attrs, children):
    return E(tag, [(k, fmt(v)) for k, v in attrs],
             [E(k, text=fmt(v)) for k, v in children])


def limits(**kw):
    """CaliLimitXMax/Min children from X=(min, max) pairs, in the order given."""
    out = []
    for point, (lo, hi) in kw.items():
        out.append((f"CaliLimit{point}Max", hi))
        out.append((f"CaliLimit{point}Min", lo))
    return out


# ---------------------------------------------------------------- feature records

# The Ostra page measures its 300.1 Ω point as (524280 - AD1) / (2 AD2 - AD1) x 300.10 Ω x
# rtdCoef. With 16-bit counts a positive ratio is at least 4 (AD1 0, AD2 65535), so with
# rtdCoef 1 no device reads inside the 295-305 Ω limits. 0.125 puts the nominal at a ratio of
# 8, AD2 = (524280 + 7 AD1) / 16, which every AD1 reaches with AD2 in mid-range (about 32768
# to 61439). The 10 kΩ point (input type "R") keeps 1: its ratio is 1 at AD2 = 65535, reading
# 10000.00; Ostra-M has no resistance point.
RTD_POINT_COEF = 0.125
RTD_POINT_TYPES = ("RTD", "TC", "JK", "UniV")


def s_analog(tag, input_type, mcu, layout, loop, vol_out=False, wispen=False, add20=0,
             rtd_limits=(295.0, 305.0), gain=2, relay=False, modbus=False):
    attrs = [("inputType", input_type), ("solutionMCU", mcu), ("numOfCH", layout),
             ("TableGroup", "1"), ("isLoopPower", "Looppower" if loop else "Independent"),
             ("IsHaveRelay", relay), ("IsHaveModbus", modbus), ("IsHaveOut", True),
             ("IsVolOut", vol_out), ("Add20mAOffset", add20), ("IsIOConst", "false"),
             ("IsQarvWispen", "yes" if wispen else "no")]
    rtd_coef = RTD_POINT_COEF if tag == "SOstraQarv" and input_type in RTD_POINT_TYPES else 1.0
    children = [("mVOffset", 0), ("rtdOffset", 0), ("mVCoef", 1.0), ("rtdCoef", rtd_coef),
                ("constLow", 0), ("constHigh", 0)]
    # One pair per range of a voltage output (0/2-10V, 0/1-5V), tight enough that a reading of
    # the other range or in current asks.
    children += limits(MV=(110000.0, 140000.0), Rtd=rtd_limits, **{"4mA": (3.8, 4.2)},
                       **{"20mA": (19.6, 20.4), "2V": (1.9, 2.1), "10V": (9.8, 10.2)})
    children.append(("CaliRtdGain", gain))
    children += limits(**{"1V": (0.95, 1.05), "5V": (4.9, 5.1)})
    return feature(tag, attrs, children)


def s_yelvan(input_type, mcu, has_out=True, io_const=False, const=(4, 20), modbus=False):
    # constLow and constHigh are the fixed output limits in mA.
    attrs = [("inputType", input_type), ("solutionMCU", mcu), ("numOfCH", "1In1Out"),
             ("TableGroup", "1"), ("isLoopPower", "Independent"), ("IsHaveRelay", True),
             ("IsHaveModbus", modbus), ("IsHaveOut", has_out), ("IsVolOut", False),
             ("Add20mAOffset", 0), ("IsIOConst", "true" if io_const else "false"),
             ("IsYelvan", "yes")]
    children = [("mVOffset", 0), ("rtdOffset", 0), ("mVCoef", 1.0), ("rtdCoef", 1.0),
                ("constLow", const[0]), ("constHigh", const[1])]
    children += limits(MV=(95.0, 105.0), Rtd=(295.0, 305.0), **{"4mA": (3.9, 4.1)},
                       **{"20mA": (19.8, 20.2), "2V": (1.95, 2.05), "10V": (9.9, 10.1)})
    children += [("CaliRtdGain", 1), ("PassWordAA", CODES_YELVAN[0]),
                 ("PassWord55", CODES_YELVAN[1])]
    return feature("SYelvan", attrs, children)


def s_brennik(input_type, layout="1In1Out", cjc="IN", have_mv="No", codes=CODES_BRENNIK):
    attrs = [("inputType", input_type), ("numOfCH", layout), ("CJC", cjc), ("IsHaveMV", have_mv)]
    children = [("mVOffset", 0), ("rtdOffset", 0)]
    children += limits(MV=(95.0, 105.0), Rtd=(295.0, 305.0), **{"4mA": (3.9, 4.1)},
                       **{"20mA": (19.8, 20.2), "1V": (0.95, 1.05), "5V": (4.9, 5.1),
                          "Vcc12V": (11.4, 12.6), "Vcc3V": (2.9, 3.4)})
    children += [("PasswordAA", codes[0]), ("Password55", codes[1])]
    return feature("SBrennik", attrs, children)


def s_lumbo(layout, input_limits=(62000, 65535)):
    children = limits(Input20mA=input_limits, Input10V=input_limits,
                      Output20mA=(19.8, 20.2), Output10V=(9.9, 10.1), Output4mA=(3.9, 4.1),
                      Output1V=(0.95, 1.05))
    return feature("SLumbo", [("numOfCH", layout)], children)


def s_jask(kind, popup=False):
    return feature("SModbusJask", [], [("Type", kind), ("NeedPopWindow", "yes" if popup else "no")])


def s_hesk(inp, out):
    children = limits(**{"4mAIn": (12000.0, 14300.0), "20mAIn": (62000.0, 65535.0),
                         "1VIn": (5900.0, 7200.0), "10VIn": (62000.0, 65535.0),
                         "4mAOut": (3.9, 4.1), "20mAOut": (19.8, 20.2), "1VOut": (0.95, 1.05),
                         "10VOut": (9.9, 10.1)})
    return feature("SHesk", [("inputType", inp), ("outputType", out), ("numOfCH", "1In1Out")],
                   children)


def s_pelko(relays):
    # The 20 mA input point's lower limit is kept under the key CaliLimitOutput20mAMin.
    children = [("CaliLimitIn0mAMax", 0.1), ("CaliLimitIn0mAMin", -0.1),
                ("CaliLimit4mAInMax", 4.1), ("CaliLimit4mAInMin", 3.9),
                ("CaliLimit20mAInMax", 20.2), ("CaliLimitOutput20mAMin", 19.8),
                ("CaliLimit1VInMax", 1.05), ("CaliLimit1VInMin", 0.95),
                ("CaliLimit10VInMax", 10.1), ("CaliLimit10VInMin", 9.9)]
    return feature("SPelko", [("numofRelay", str(relays))], children)


def s_wend(sensor, inputs=1, outputs=1, modbus=False, relay=False, loop=False, codes=CODES_WEND):
    attrs = [("ishavemodbus", modbus), ("ishaverelay", relay), ("islooppower", loop),
             ("sensortype", sensor), ("inputcount", inputs), ("outputcount", outputs)]
    children = [("mVOffset", 0), ("rtdOffset", 0), ("mVCoef", 1.0), ("rtdCoef", 1.0)]
    children += limits(MV=(95.0, 105.0), Rtd=(295.0, 305.0), V=(4.9, 5.1), mA=(14.8, 15.2),
                       R=(2950.0, 3050.0), **{"4mA": (3.9, 4.1), "20mA": (19.8, 20.2),
                                              "2V": (1.95, 2.05), "10V": (9.9, 10.1),
                                              "1V": (0.95, 1.05), "5V": (4.9, 5.1)})
    children += [("PasswordAA", codes[0]), ("Password55", codes[1])]
    return feature("SWend", attrs, children)


# ---------------------------------------------------------------- page keys per line

def keys(devinfo="", inp="", out="", modbus="", relay="", cal="", debug="", calc="", monitor="",
         check="", port="", flow=""):
    return [("typeDlgDevInfo", devinfo), ("typeDlgInput", inp), ("typeDlgOutput", out),
            ("typeDlgModbus", modbus), ("typeDlgRelay", relay), ("typeDlgSetCalibrate", cal),
            ("typeDlgDebugGetPara", debug), ("typeDlgDebugCalculator", calc),
            ("typeDlgMonitorOutput", monitor), ("typeFeature", check), ("seiralPortType", port),
            ("autoSetFlow", flow)]


def ostra(flow="AutoCali_Ostra"):
    return keys("DevInfo_Ostra_Qarv", "Input_Ostra_Qarv", "Output_Ostra_Qarv", cal="SetCalibrate_Ostra_Qarv",
                debug="DebugGetPara_Ostra_Qarv", calc="DebugCalculator_Ostra_Qarv",
                monitor="Monitor_Ostra_Qarv", check="Feature_Ostra_Qarv", port="COMforRegular",
                flow=flow)


def rundel(flow="AutoCali_Rundel"):
    return keys("DevInfo_Rundel_Qarv", "Input_Rundel_Qarv", "Output_Rundel_Qarv",
                cal="SetCalibrate_Rundel_Qarv", debug="DebugGetPara_Rundel_Qarv",
                check="Feature_Rundel_Qarv", port="COMforRegular", flow=flow)


def hesk(flow):
    return keys("DevInfo_Hesk", "InputInfo_Hesk", "OutputInfo_Hesk", cal="SetCalibrate_Hesk",
                debug="DebugGetPara_Hesk", check="Feature_Hesk", port="COMforRegular", flow=flow)


def lumbo(flow="AutoCali_Lumbo"):
    return keys("DevInfo_Lumbo", "InputInfo_Lumbo", "OutputInfo_Lumbo", cal="SetCalibrate_Lumbo",
                debug="DebugGetPara_Lumbo", calc="DebugCalculator_Lumbo", check="Feature_Lumbo",
                port="COMforRegular", flow=flow)


def brennik(flow):
    return keys("DevInfo_Brennik", "InputInfo_Brennik", "OutputInfo_Brennik",
                cal="SetCalibrate_Brennik", debug="DebugGetPara_Brennik",
                calc="DebugCalculator_Brennik", monitor="Monitor_Brennik", check="Feature_Brennik",
                port="COMforBrennik", flow=flow)


def dorsalo(flow):
    return keys("DevInfo_Dorsalo", "InputInfo_Dorsalo", "OutputInfo_Dorsalo",
                cal="SetCalibrate_Dorsalo", debug="DebugGetPara_Dorsalo",
                calc="DebugCalculator_Dorsalo", monitor="Monitor_Dorsalo", check="Feature_Brennik",
                port="COMforBrennik", flow=flow)


def nimbo(flow):
    return keys("DevInfo_Nimbo", "InputInfo_Nimbo", "OutputInfo_Nimbo", cal="SetCalibrate_Nimbo",
                debug="DebugGetPara_Nimbo", monitor="Monitor_Nimbo", check="Feature_Nimbo",
                port="COMforBrennik", flow=flow)


def cavel():
    return keys("DevInfo_Cavel", "InputInfo_Cavel", cal="SetCalibrate_Cavel",
                monitor="Monitor_Cavel", check="Feature_Brennik", port="COMforBrennik",
                flow="AutoCali_Cavel")


def wend(modbus, relay, flow="AutoCali_Wend"):
    return keys("DevInfo_Wend", "InputInfo_Wend", "OutputInfo_Wend",
                modbus="Wend_Modbus" if modbus else "", relay="Wend_Relay" if relay else "",
                cal="SetCalibrate_Wend", debug="DebugGetPara_Wend", monitor="Monitor_Wend",
                check="Fearture_Wend", port="COMforBrennik", flow=flow)


def yelvan(has_out, flow="AutoCali_Yelvan"):
    return keys("DevInfo_Yelvan", "InputInfo_Kobrix", "OutputInfo_Kobrix" if has_out else "",
                cal="SetCalibrate_Yelvan", debug="DebugGetPara_Yelvan", monitor="Monitor_Yelvan",
                check="Fearture_Yelvan", port="COMforBrennik", flow=flow)


def sorrel():
    return keys("DevInfo_Sorrel", "InputInfo_Sorrel", "ComInfo_Sorrel", cal="SetCalibrate_Sorrel",
                debug="DebugGetPara_Sorrel", calc="DebugCalculator_Sorrel", port="COMforBrennik",
                flow="AutoCali_Sorrel")


def jask_pruvo():
    return keys("DevInfo_Jask_Pruvo", "InputInfo_Jask_Pruvo", "OutputInfo_Jask_Pruvo",
                port="COMforModbusJask", flow="AutoCali_JaskPruvo")


def jask_zindel():
    return keys("DevInfo_Jask_Zindel", "InputInfo_Jask_Zindel", port="COMforModbusJask",
                flow="AutoCali_JaskZindel")


def pelko():
    return keys("DevInfo_Pelko", "InputInfo_Pelko", "OutputInfo_Pelko", cal="SetCalibrate_Pelko",
                debug="DebugGetPara_Pelko", calc="DebugCalculator_Nabbit", monitor="Monitor_Pelko",
                check="Feature_Nabbit", port="COMforPelko", flow="AutoCali_Pelko")


# ---------------------------------------------------------------- series and models

def model(line, tag, cn, en, versions):
    """versions: list of (version name, page keys, feature elements)."""
    return dict(line=line, tag=tag, cn=cn, en=en, versions=versions)


def v(name, page_keys, *features):
    return (name, page_keys, list(features))


# (line, Chinese series description, English description, models)
SERIES = [
    ("Ostra", "温度变送器", "temperature transmitters", [
        model("Ostra", "R", "Ostra-R 热电阻温度变送器", "Ostra-R RTD transmitter",
              [v("V1.0", ostra(), s_analog("SOstraQarv", "RTD", "C8051F350", "1In1Out", True))]),
        model("Ostra", "T", "Ostra-T 热电偶温度变送器", "Ostra-T thermocouple transmitter",
              [v("V1.0", ostra("AutoCali_Ostra_TC"), s_analog("SOstraQarv", "TC", "C8051F350", "1In1Out", True))]),
        model("Ostra", "JK", "Ostra-JK K/J型热电偶变送器", "Ostra-JK K/J thermocouple transmitter",
              [v("V1.0", ostra("AutoCali_Ostra_TC"), s_analog("SOstraQarv", "JK", "MSP430F149", "1In1Out", True))]),
        model("Ostra", "U2", "Ostra-U2 双通道万能输入变送器", "Ostra-U2 dual universal transmitter",
              [v("V2.0", ostra("AutoCali_Ostra_U2"), s_analog("SOstraQarv", "UniV", "Aducm361", "2In2Out", False))]),
        model("Ostra", "U1", "Ostra-U1 万能输入双输出变送器", "Ostra-U1 universal, two outputs",
              [v("V2.0", ostra("AutoCali_Ostra_U1"), s_analog("SOstraQarv", "UniV", "C8051F350", "1In2Out", False))]),
        model("Ostra", "P", "Ostra-P 电阻/电位器变送器", "Ostra-P resistance/potentiometer transmitter",
              [v("V1.0", ostra("AutoCali_Ostra_P"), s_analog("SOstraQarv", "R", "C8051F350", "1In1Out", True,
                                             rtd_limits=(9900.0, 10100.0)))]),
        model("Ostra", "M", "Ostra-M 毫伏变送器", "Ostra-M millivolt transmitter",
              [v("V1.0", ostra("AutoCali_Ostra_mV"),
                 s_analog("SOstraQarv", "mV", "C8051F350", "1In1Out", True))]),
        model("Ostra", "RV", "Ostra-RV 热电阻变送器(电压输出)", "Ostra-RV RTD transmitter, voltage output",
              [v("V1.0", ostra("AutoCali_Ostra_V"),
                 s_analog("SOstraQarv", "RTD", "C8051F350", "1In1Out", False, vol_out=True))]),
        model("Ostra", "TV", "Ostra-TV 热电偶变送器(电压输出)", "Ostra-TV thermocouple transmitter, voltage output",
              [v("V1.0", ostra("AutoCali_Ostra_TV"),
                 s_analog("SOstraQarv", "TC", "C8051F350", "1In1Out", False, vol_out=True))]),
        model("Ostra", "PV", "Ostra-PV 电阻变送器(电压输出)", "Ostra-PV resistance transmitter, voltage output",
              [v("V1.0", ostra("AutoCali_Ostra_PV"),
                 s_analog("SOstraQarv", "R", "C8051F350", "1In1Out", False, vol_out=True,
                          rtd_limits=(9900.0, 10100.0)))]),
        model("Ostra", "W", "Qarv-Wispen 热电阻变送器", "Qarv-Wispen RTD transmitter",
              [v("V3.1", ostra(), s_analog("SOstraQarv", "RTD", "Aducm361", "1In1Out", True,
                                             wispen=True, add20=12))]),
    ]),
    ("Rundel", "隔离输出模块", "isolated output modules", [
        model("Rundel", "1", "Rundel-1 单路输出模块", "Rundel-1 single output module",
              [v("V1.0", rundel(), s_analog("SRundel", "mA", "Aducm361", "1In1Out", True))]),
        model("Rundel", "2", "Rundel-2 双路输出模块", "Rundel-2 dual output module",
              [v("V1.0", rundel("AutoCali_Rundel_2"), s_analog("SRundel", "mA", "C8051F350", "1In2Out", False))]),
    ]),
    ("Hesk", "信号隔离器", "signal isolators", [
        model("Hesk", "VI", "Hesk-VI 电流/电压隔离器", "Hesk-VI current/voltage isolator",
              [v("V1.0", hesk("AutoCali_Hesk"), s_hesk("VI", "VI"))]),
        model("Hesk", "V", "Hesk-V 电压隔离器", "Hesk-V voltage isolator",
              [v("V1.0", hesk("AutoCali_Hesk_V"), s_hesk("V", "V"))]),
        model("Hesk", "PV", "Hesk-PV 双极性电压隔离器", "Hesk-PV bipolar voltage isolator",
              [v("V1.0", hesk("AutoCali_Hesk_PV"), s_hesk("PV", "PV"))]),
    ]),
    ("Lumbo", "信号分配器", "signal splitters", [
        model("Lumbo", "2", "Lumbo-2 一入二出分配器", "Lumbo-2 one in, two out",
              [v("V1.0", lumbo(), s_lumbo("1In2Out"))]),
        model("Lumbo", "3", "Lumbo-3 一入三出分配器", "Lumbo-3 one in, three out",
              [v("V1.0", lumbo("AutoCali_Lumbo_3"), s_lumbo("1In3Out"))]),
        model("Lumbo", "4", "Lumbo-4 一入四出分配器", "Lumbo-4 one in, four out",
              [v("V1.0", lumbo("AutoCali_Lumbo_4"), s_lumbo("1In4Out"))]),
    ]),
    ("Brennik", "智能温度变送器", "smart temperature transmitters", [
        model("Brennik", "R", "Brennik-R 热电阻变送器", "Brennik-R RTD transmitter",
              [v("V2.0", brennik("AutoCali_Brennik_RTD"), s_brennik("RTD"))]),
        model("Brennik", "T", "Brennik-T 热电偶变送器", "Brennik-T thermocouple transmitter",
              [v("V2.0", brennik("AutoCali_Brennik_TC"), s_brennik("TC", have_mv="Yes"))]),
        model("Brennik", "TX", "Brennik-TX 热电偶变送器(外置冷端)", "Brennik-TX thermocouple, external cold junction",
              [v("V2.0", brennik("AutoCali_Brennik_TC_CJC"), s_brennik("TC", cjc="OUT"))]),
    ]),
    ("Dorsalo", "双输出温度变送器", "dual-output temperature transmitters", [
        model("Dorsalo", "R", "Dorsalo-R 热电阻双输出变送器", "Dorsalo-R RTD, two outputs",
              [v("V1.0", dorsalo("AutoCali_Dorsalo_RTD"), s_brennik("RTD", layout="1In2Out"))]),
        model("Dorsalo", "T", "Dorsalo-T 热电偶双输出变送器", "Dorsalo-T thermocouple, two outputs",
              [v("V1.0", dorsalo("AutoCali_Dorsalo_TC"), s_brennik("TC", layout="1In2Out"))]),
    ]),
    ("Nimbo", "导轨式温度变送器", "rail-mounted temperature transmitters", [
        model("Nimbo", "R", "Nimbo-R 热电阻变送器", "Nimbo-R RTD transmitter",
              [v("V1.0", nimbo("AutoCali_Nimbo_RTD"), s_brennik("RTD"))]),
        model("Nimbo", "T", "Nimbo-T 热电偶变送器", "Nimbo-T thermocouple transmitter",
              [v("V1.0", nimbo("AutoCali_Nimbo_TC"), s_brennik("TC"))]),
    ]),
    ("Cavel", "双通道温度采集器", "two-channel temperature inputs", [
        model("Cavel", "2", "Cavel-2 双通道温度采集器", "Cavel-2 two-channel temperature input",
              [v("V1.0", cavel(), s_brennik("RTDTC", layout="2In0Out"))]),
    ]),
    ("Wend", "温度变送器/报警器", "temperature transmitters and alarms", [
        model("Wend", "R", "Wend-R 热电阻变送器", "Wend-R RTD transmitter",
              [v("V1.0", wend(False, False), s_wend("RTD", loop=True))]),
        model("Wend", "T", "Wend-T 热电偶变送器", "Wend-T thermocouple transmitter",
              [v("V1.0", wend(False, False, "AutoCali_Wend_TC"), s_wend("TC", loop=True))]),
        model("Wend", "U", "Wend-U 双通道万能输入(Modbus, 继电器)", "Wend-U dual universal input, Modbus, relays",
              [v("V2.0", wend(True, True, "AutoCali_Wend_U"), s_wend("RTDTC", 2, 2, modbus=True, relay=True))]),
        model("Wend", "A", "Wend-A 电流输入报警器", "Wend-A current input alarm",
              # The relay pages take the current-input dead band from the "SOstraQarv"
              # input type, so this version carries that element too.
              [v("V2.0", wend(True, True, "AutoCali_Wend_mA"),
                 s_wend("mA", modbus=True, relay=True),
                 feature("SOstraQarv", [("inputType", "mA")], []))]),
        model("Wend", "V", "Wend-V 电压输入双输出", "Wend-V voltage input, two outputs",
              [v("V2.0", wend(False, False, "AutoCali_Wend_V"), s_wend("V", 1, 2))]),
        model("Wend", "M", "Wend-M 毫伏输入变送器", "Wend-M millivolt transmitter",
              [v("V2.0", wend(False, True, "AutoCali_Wend_mV"), s_wend("mV", relay=True))]),
        model("Wend", "O", "Wend-O 电阻输入变送器", "Wend-O resistance transmitter",
              [v("V2.0", wend(False, False, "AutoCali_Wend_R"), s_wend("R"))]),
        # Two firmware generations: the first version's frame bytes are refused by current
        # devices in the "User" release, so identification falls through to the second.
        model("Wend", "RL", "Wend-RL 热电阻变送器(新旧固件)", "Wend-RL RTD transmitter (two firmwares)",
              [v("V0.9", wend(False, False), s_wend("RTD", loop=True, codes=(170, 85))),
               v("V1.0", wend(False, False), s_wend("RTD", loop=True))]),
    ]),
    ("Yelvan", "温度继电器", "temperature relays", [
        model("Yelvan", "R", "Yelvan-R 热电阻温度继电器", "Yelvan-R RTD temperature relay",
              [v("V1.0", yelvan(True), s_yelvan("RTD", "C8051F350"))]),
        model("Yelvan", "T", "Yelvan-T 热电偶温度继电器", "Yelvan-T thermocouple temperature relay",
              [v("V1.0", yelvan(False, "AutoCali_Yelvan_TC"), s_yelvan("TC", "Aducm361", has_out=False))]),
        model("Yelvan", "A", "Yelvan-A 电流输入继电器", "Yelvan-A current input relay",
              [v("V1.0", yelvan(True, "AutoCali_Yelvan_mA"), s_yelvan("mA", "C8051F350", modbus=True))]),
        model("Yelvan", "C", "Yelvan-C 固定量程电流继电器", "Yelvan-C fixed-range current relay",
              [v("V1.0", yelvan(True, "AutoCali_Yelvan_mA"), s_yelvan("mA", "C8051F350", io_const=True))]),
    ]),
    ("Sorrel", "三通道隔离器", "three-channel isolators", [
        model("Sorrel", "3", "Sorrel-3 三入三出隔离器", "Sorrel-3 three in, three out",
              [v("V1.0", sorrel(), s_lumbo("1In3Out", input_limits=(19, 21)))]),
    ]),
    ("Jask-Pruvo", "Modbus变送器", "Modbus transmitters", [
        model("Jask-Pruvo", "V", "Jask-Pruvo-V 变送器(Vorlant)", "Jask-Pruvo-V transmitter (Vorlant)",
              [v("V1.0", jask_pruvo(), s_jask("Vorlant", popup=True))]),
        model("Jask-Pruvo", "U", "Jask-Pruvo-U 变送器(Ulmetra)", "Jask-Pruvo-U transmitter (Ulmetra)",
              [v("V1.0", jask_pruvo(), s_jask("Ulmetra"))]),
    ]),
    ("Jask-Zindel", "Modbus信号采集器", "Modbus signal inputs", [
        model("Jask-Zindel", "Z", "Jask-Zindel 电压电流采集器", "Jask-Zindel voltage/current input",
              [v("V1.0", jask_zindel(), s_jask("Standard"))]),
    ]),
    ("Nabbit-Pelko", "频率转换器", "frequency converters", [
        # The configuration tab restores the device's own defaults for these two model names.
        model("Nabbit-Pelko", "EX", "NabbitPelko-EX", "NabbitPelko-EX",
              [v("V1.0", pelko(), s_pelko(2))]),
        model("Nabbit-Pelko", "QD", "QarvDrell", "QarvDrell",
              [v("V1.0", pelko(), s_pelko(4))]),
    ]),
]


def series_name(line, cn):
    return f"{line} {cn}"


def picture(name):
    return f"ConfigFile/Picture/{name}"


def model_pictures(line, tag):
    # The Chinese picture carries the upper-case extension, as pictures from the old
    # installations do; the English one the lower-case one.
    base = f"{line}_{tag}".replace(" ", "")
    return picture(f"Model_{base}.PNG"), picture(f"Model_{base}_en.png")


def build():
    root = E("ModelXml")
    for line, cn, _en, models in SERIES:
        s = root.add(E("Series", [("SeriesName", series_name(line, cn)),
                                  ("SeriesBitmap", picture(f"Series_{line}.png"))]))
        for m in models:
            pic_cn, pic_en = model_pictures(line, m["tag"])
            me = s.add(E("Model", [("modelName", m["cn"]), ("modelBitmap", pic_cn),
                                   ("modelNameEng", m["en"]), ("modelBitmapEng", pic_en)]))
            for name, page_keys, features in m["versions"]:
                me.add(E("Version", [("version", name)] + page_keys, features))
    return root
