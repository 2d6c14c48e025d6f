#!/usr/bin/env python3
"""Builds the sample installation in data/ConfigFile.

    python3 tools/gradgen/installation.py          # writes every file
    python3 tools/gradgen/installation.py --check  # fails when a committed file is stale

Writes ModelXml, FrameXml, LocalEntry, AutoSetFlowXml, the splash and About pages, the
default parameter files and the pictures, then runs gradgen.py for GraduationXml. Every XML
file is GBK with the declaration encoding "GB2312", as the program's readers expect.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import flows  # noqa: E402
import gradgen  # noqa: E402
from pictures import Canvas  # noqa: E402
from xmlout import E, document  # noqa: E402

DATA = os.path.normpath(os.path.join(HERE, "..", "..", "data"))
CONFIG = os.path.join(DATA, "ConfigFile", "ConfigXML")

TITLE = "Tessarin 组态标定软件"

LINE_COLOURS = {
    "Ostra": (38, 110, 180), "Rundel": (70, 140, 90), "Hesk": (150, 90, 40),
    "Lumbo": (120, 80, 160), "Brennik": (180, 60, 60), "Dorsalo": (40, 140, 140),
    "Nimbo": (90, 110, 50), "Cavel": (160, 120, 30), "Wend": (60, 80, 170),
    "Yelvan": (170, 70, 130), "Sorrel": (100, 100, 100), "Jask-Pruvo": (30, 120, 100),
    "Jask-Zindel": (30, 90, 140), "Nabbit-Pelko": (140, 50, 90),
}


# ---------------------------------------------------------------- pictures

def centred_text(c, y, s, rgba, scale):
    c.text((c.w - Canvas.text_width(s, scale)) // 2, y, s, rgba, scale)


def series_picture(line):
    col = LINE_COLOURS[line]
    c = Canvas(160, 120)
    c.gradient(tuple(min(255, x + 90) for x in col) + (255,), col + (255,))
    for i, x in enumerate((28, 62, 96)):
        c.rect(x, 40, x + 34, 92, (245, 245, 240, 255))
        c.rect(x + 4, 46, x + 30, 58, (40, 50, 60, 255))
        c.circle(x + 17, 76, 5, col + (255,))
    centred_text(c, 8, line, (255, 255, 255, 255), 2 if len(line) <= 8 else 1)
    return c.png()


def model_picture(line, tag, english):
    col = LINE_COLOURS[line]
    c = Canvas(160, 120, (0, 0, 0, 0))
    # a DIN-rail housing: body, display window, terminals; the edges fade out
    c.rect(30, 14, 130, 112, (235, 235, 228, 255))
    c.rect(30, 14, 130, 24, col + (255,))
    c.rect(44, 34, 116, 58, (30, 40, 50, 255))
    c.text(50, 40, tag[:5], (120, 230, 120, 255), 2)
    for x in range(38, 128, 16):
        c.circle(x, 100, 4, (150, 150, 150, 255))
    c.rect(26, 14, 30, 112, (200, 200, 195, 128))
    c.rect(130, 14, 134, 112, (200, 200, 195, 128))
    label = line if english else line.upper()
    centred_text(c, 66, label[:16], col + (255,), 1)
    centred_text(c, 80, "EN" if english else "CN", (90, 90, 90, 255), 1)
    return c.png()


def logo_picture():
    c = Canvas(200, 80, (0, 0, 0, 0))
    c.rect(0, 0, 200, 80, (20, 60, 110, 255))
    c.circle(40, 40, 26, (240, 170, 40, 255))
    c.circle(40, 40, 18, (20, 60, 110, 255))
    c.rect(38, 14, 42, 66, (240, 170, 40, 255))
    c.text(76, 24, "TESSARIN", (255, 255, 255, 255), 2)
    c.text(76, 48, "SIGNAL TOOLS", (190, 210, 235, 200), 1)
    return c.png()


def splash_picture():
    c = Canvas(240, 120)
    c.gradient((30, 80, 140, 255), (10, 30, 60, 255))
    c.circle(50, 60, 32, (240, 170, 40, 255))
    c.circle(50, 60, 22, (20, 55, 100, 255))
    c.rect(47, 28, 53, 92, (240, 170, 40, 255))
    c.text(96, 40, "TESSARIN", (255, 255, 255, 255), 2)
    c.text(96, 66, "CONFIGURE", (200, 220, 240, 255), 1)
    c.text(96, 78, "CALIBRATE", (200, 220, 240, 255), 1)
    return c.bmp()


def button_picture(hot):
    c = Canvas(80, 24)
    top, bottom = ((250, 200, 90, 255), (220, 140, 30, 255)) if hot else \
        ((230, 235, 240, 255), (190, 200, 210, 255))
    c.gradient(top, bottom)
    return c.png()


def pictures():
    out = {}
    for line, _cn, _en, models in catalogue.SERIES:
        out[f"Series_{line}.png"] = series_picture(line)
        for m in models:
            cn, en = catalogue.model_pictures(line, m["tag"])
            out[os.path.basename(cn)] = model_picture(line, m["tag"], False)
            out[os.path.basename(en)] = model_picture(line, m["tag"], True)
    out["Logo.png"] = logo_picture()
    out["BtnNormal.png"] = button_picture(False)
    out["BtnHot.png"] = button_picture(True)
    return out


# ---------------------------------------------------------------- FrameXml, LocalEntry

TAB_FLAGS = {
    # User: configuration and monitoring for customers; Factory and Test: every tab.
    "User": dict(ModelSelectDlg=True, AutoSetDlg=False, ConfigDlg=True, SettingDlg=False,
                 DebugDlg=False, MonitorDlg=True, AboutDlg=True),
    "Factory": dict(ModelSelectDlg=True, AutoSetDlg=True, ConfigDlg=True, SettingDlg=True,
                    DebugDlg=True, MonitorDlg=True, AboutDlg=True),
    "Test": dict(ModelSelectDlg=True, AutoSetDlg=True, ConfigDlg=True, SettingDlg=True,
                 DebugDlg=True, MonitorDlg=True, AboutDlg=True),
}

# (name, baud rate, parity letter, data bits, stop bits)
PORT_PROFILES = [
    ("COMforRegular", 9600, "N", 8, 1),
    ("COMforBrennik", 19200, "N", 8, 1),
    ("COMforModbusJask", 9600, "E", 8, 1),
    ("COMforPelko", 9600, "N", 8, 1),
    ("COMforHART", 1200, "O", 8, 1),
    ("COMforKeithley2000", 9600, "N", 8, 1),
    ("COMforFluck8845", 9600, "N", 8, 1),
]


def frame_xml(release="User"):
    root = E("FrameXml", [("Release", release), ("Title", TITLE), ("Language", "Chinese")])
    tab = root.add(E("Tab"))
    for rel, flags in TAB_FLAGS.items():
        attrs = [("releaseName", rel)]
        for k in ("AutoSetDlg", "ModelSelectDlg", "ConfigDlg", "SettingDlg", "DebugDlg",
                  "MonitorDlg", "AboutDlg"):
            attrs.append((k, "true" if flags[k] else "false"))
        tab.add(E("Release", attrs))
    ports = root.add(E("SeiralPortType"))
    for name, baud, parity, bits, stop in PORT_PROFILES:
        ports.add(E("Port", [("NameID", name), ("BaudRate", baud), ("Parity", parity),
                             ("DataBits", bits), ("StopBits", stop)]))
    btn = root.add(E("FrmBtn"))
    for text in ("启动通讯", "上传", "下载", "保存"):
        btn.add(E("Button", [], [E("Normal", text="ConfigFile/Picture/BtnNormal.png"),
                                 E("Hot", text="ConfigFile/Picture/BtnHot.png"),
                                 E("BtnText", text=text)]))
    return root


def local_entry():
    first_line, cn, _en, models = catalogue.SERIES[0]
    values = [
        ("nameOfSeries", catalogue.series_name(first_line, cn)), ("nameOfModel", models[0]["cn"]),
        ("nrComForInstrument", 1), ("nameofMultiMeter", "Keithley2000"),
        ("nrComForMultiMeter", 2), ("extendIP", "127.0.0.1"), ("myPort", 6001),
        ("extendPort", 6002), ("mc6extendIP", "127.0.0.1"), ("mc6myPort", 6003),
        ("mc6extendPort", 6004), ("typeOfLanguadge", "Chinese"),
    ]
    return E("LocalEntry", [], [E(k, text=str(v)) for k, v in values])


# ---------------------------------------------------------------- splash and About pages

def text_item(text, top, bottom, left, right, size=None, face=None, colour=(0, 0, 0),
              bg=(255, 255, 255), dx=0, dy=0):
    children = [
        E("Position", [("staticTop", top), ("staticBottom", bottom), ("staticLeft", left),
                       ("staticRight", right), ("offsetX", dx), ("offsetY", dy)]),
        E("txtColor", [("txtR", colour[0]), ("txtG", colour[1]), ("txtB", colour[2])]),
        E("bakgrndColor", [("bgR", bg[0]), ("bgG", bg[1]), ("bgB", bg[2])]),
        E("Text", text=text),
    ]
    # Size and face may be left out: an item then keeps the previous item's.
    if size is not None:
        children.append(E("TypeSize", text=str(size)))
    if face is not None:
        children.append(E("Typeface", text=face))
    return E("Text", [], children)


def picture_item(path, top, bottom, left, right):
    return E("Picture", [], [
        E("Position", [("staticTop", top), ("staticBottom", bottom), ("staticLeft", left),
                       ("staticRight", right), ("offsetX", 0), ("offsetY", 0)]),
        E("FilePath", text=path)])


def splash_xml():
    texts = E("SplashText", [], [
        text_item(TITLE, 62, 74, 30, 96, 160, "微软雅黑", (255, 255, 255), (20, 50, 90)),
        text_item("版本 V1.0  正在加载配置@:@型号、分度号、标定流程……", 78, 86, 20, 96, 90),
        text_item("支持输入@:@ @RTD@ / @TC@ / @R@ / @mV@ / @UniV@", 87, 95, 20, 96),
    ])
    pics = E("SplashBitmap", [], [picture_item("ConfigFile/splash/Splash.bmp", 4, 60, 10, 90)])
    return [texts, pics]


def about_xml(english):
    if english:
        lines = [
            ("Tessarin configuration and calibration software", 140, "Arial"),
            ("Version 1.0", 100, None),
            ("Configures, calibrates, monitors and debugs signal conditioners over a serial port.", None, None),
            ("Inputs@:@ @RTD@ (Pt100, Pt1000, Cu50, Cu100), @TC@ (K, J, E, T, N, R, S, B), @R@, @mV@, @UniV@", None, None),
            ("Ranges -200@To@1820@degree@ (-328@To@3308@Fdegree@), 0@To@4000@ohm@", None, None),
            ("Device lines@:@ Ostra, Rundel, Hesk, Lumbo, Brennik, Dorsalo, Nimbo, Cavel, Wend,", None, None),
            ("Yelvan, Sorrel, Jask-Pruvo, Jask-Zindel, Nabbit-Pelko", None, None),
            ("Sample installation: names of products are placeholders.", 80, None),
        ]
    else:
        lines = [
            ("Tessarin 组态标定软件", 140, "微软雅黑"),
            ("版本 V1.0", 100, None),
            ("通过串口对信号调理仪表进行组态、标定、监控和调试。", None, None),
            ("输入类型@:@@RTD@(Pt100、Pt1000、Cu50、Cu100)、@TC@(K、J、E、T、N、R、S、B)、@R@、@mV@、@UniV@", None, None),
            ("测量范围 -200@To@1820@degree@，电阻 0@To@4000@ohm@", None, None),
            ("仪表系列@:@Ostra、Rundel、Hesk、Lumbo、Brennik、Dorsalo、Nimbo、Cavel、Wend、", None, None),
            ("Yelvan、Sorrel、Jask-Pruvo、Jask-Zindel、Nabbit-Pelko", None, None),
            ("示例安装：产品名称仅为示意。", 80, None),
        ]
    items = []
    top = 6
    for text, size, face in lines:
        height = 12 if size and size >= 140 else 8
        items.append(text_item(text, top, top + height, 40, 98, size, face, (20, 30, 40),
                               (240, 240, 240)))
        top += height + 2
    texts = E("AboutText", [], items)
    pics = E("SplashBitmap", [], [
        picture_item("ConfigFile/Picture/Logo.png", 6, 36, 2, 36),
        picture_item("ConfigFile/Picture/Series_Ostra.png" if english
                     else "ConfigFile/Picture/Series_Brennik.png", 44, 90, 4, 34),
    ])
    return [texts, pics]


# ---------------------------------------------------------------- default parameter files

def default_params(model, dev_type, graduation, upper, lower, volt):
    if volt:
        out = [("OutHigh", "10.000"), ("OutLow", "0.000"), ("OutMax", "10.500"),
               ("OutMin", "0.000"), ("OutBreak", "10.800"), ("OutShort", "0.000")]
    else:
        out = [("OutHigh", "20.000"), ("OutLow", "4.000"), ("OutMax", "20.500"),
               ("OutMin", "3.800"), ("OutBreak", "21.600"), ("OutShort", "3.600")]
    pairs = [("DevType", dev_type), ("DevID", "5290386"), ("DevFirmVer", "1.00"),
             ("Graduation", graduation), ("TemOffset", "0.00"), ("TemUpperCH1", upper),
             ("TemLowerCH1", lower), ("TemUpperCH2", upper), ("TemLowerCH2", lower),
             ("Damp", "1")] + out + [("DownloadConfirm", "")]
    return E("Model", [("Model", model)], [E(k, text=val) for k, val in pairs])


DEFAULT_FILES = {
    # The first pair names the sensor class and "Graduation" the sensor, so the sensor can be
    # restored from a file; the values are written with the text macros of the catalogue.
    "RTDConfig.xml": ("Ostra RTD 默认参数", "RTD", "Pt100(-200@To@850@degree@)", "100", "0", False),
    "TCConfig.xml": ("Ostra TC 默认参数", "TC", "K(-200@To@1372@degree@)", "1000", "0", False),
    "RConfig.xml": ("Ostra R 默认参数", "R", "电位器", "100", "0", False),
    "mVConfig.xml": ("Ostra mV 默认参数", "mV", "-10@To@100mV", "100", "0", False),
    "UniversalConfig.xml": ("Ostra UniV 默认参数", "UniV", "K(-200@To@1372@degree@)", "1000", "0", False),
    "RTDVOConfig.xml": ("Ostra RTD 电压输出默认参数", "RTD", "Pt100(-200@To@850@degree@)", "100", "0", True),
    "TCVOConfig.xml": ("Ostra TC 电压输出默认参数", "TC", "K(-200@To@1372@degree@)", "1000", "0", True),
    "RVOConfig.xml": ("Ostra R 电压输出默认参数", "R", "电位器", "100", "0", True),
}


# ---------------------------------------------------------------- writing

def outputs():
    files = {
        os.path.join(CONFIG, "ModelXml.xml"): document(
            [catalogue.build()], "Model catalogue of the sample installation. Generated by tools/gradgen/installation.py."),
        os.path.join(CONFIG, "FrameXml.xml"): document(
            [frame_xml()], 'Release: "User", "Factory" or "Test" (see data/README.md).'),
        os.path.join(CONFIG, "LocalEntry.xml"): document([local_entry()]),
        os.path.join(CONFIG, "AutoSetFlowXml.xml"): document(
            flows.build(), "Automatic-calibration flows. Generated by tools/gradgen/installation.py."),
        os.path.join(CONFIG, "SplashXml.xml"): document(splash_xml()),
        os.path.join(CONFIG, "AboutTextXml.xml"): document(about_xml(False)),
        os.path.join(CONFIG, "AboutTextXmlEng.xml"): document(about_xml(True)),
        os.path.join(CONFIG, "GraduationXml.xml"): gradgen.render(),
        os.path.join(DATA, "ConfigFile", "splash", "Splash.bmp"): splash_picture(),
    }
    for name, (model, dev, grad, up, lo, volt) in DEFAULT_FILES.items():
        files[os.path.join(CONFIG, "DefalutParameter", name)] = document(
            [default_params(model, dev, grad, up, lo, volt)])
    for name, data in pictures().items():
        files[os.path.join(DATA, "ConfigFile", "Picture", name)] = data
    return files


USAGE = """usage: python3 tools/gradgen/installation.py [--check]

Writes the sample installation in data/ (every file of data/ConfigFile).
  --check   writes nothing; exits 1 and names the files that differ from what would be
            written (LocalEntry.xml, which the program rewrites, is not compared)
  --help    this text

The release of the sample is "User"; to run the program in another one without changing
data/, start it with TESSARIN_RELEASE=Factory ./run.sh (or Test).
"""


def main(args):
    if any(a in ("-h", "--help") for a in args):
        print(USAGE, end="")
        return
    unknown = [a for a in args if a != "--check"]
    if unknown:
        sys.stderr.write(f"installation.py: unknown argument {unknown[0]}\n" + USAGE)
        raise SystemExit(2)
    check = "--check" in args
    gradgen.sensors.self_check()
    stale = []
    for path, data in outputs().items():
        if check and path.endswith("LocalEntry.xml"):
            continue  # the program rewrites it at every start of communication
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if check and stale:
        raise SystemExit("stale: " + ", ".join(os.path.relpath(p, DATA) for p in stale)
                         + "\nrun tools/gradgen/installation.py")
    if not check:
        print(f"wrote the sample installation in {DATA}")


if __name__ == "__main__":
    main(sys.argv[1:])
