#!/usr/bin/env python3
"""Generates data/ConfigFile/ConfigXML/GraduationXml.xml, the sensor catalogue.

    python3 tools/gradgen/gradgen.py            # writes the file into data/
    python3 tools/gradgen/gradgen.py --check    # fails when the committed file is stale

Tables of a temperature sensor (all words fit the 16-bit registers they are downloaded to):
  table     101 words: the sensor signal at min + i*(max-min)/100, i = 0..100, scaled to
            0..65535 over the signal at min..max (the linearisation curve);
  invTable   51 words: the temperature at signal S(min) + j*(S(max)-S(min))/50, j = 0..50,
            scaled to 0..65535 over min..max (the inverse curve);
  cjcTable   26 words, thermocouples only: E(t) in microvolts for the cold-junction
            temperatures -40, -35, ... 85 degC, as signed 16-bit numbers.
Linear inputs (millivolt, resistance, potentiometer, current, voltage) have empty tables.

Device codes (inputTypeCode) are those the simulated devices report; data/README.md lists them.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sensors  # noqa: E402

TABLE_POINTS = 101
INV_POINTS = 51
CJC_TEMPS = list(range(-40, 86, 5))


# name -> (signal function of t, figures: absolute error degC, relative error %, cjc error degC)
def _pt(r0):
    return lambda t: sensors.platinum_ohm(r0, t)


def _cu(r0):
    return lambda t: sensors.copper_ohm(r0, t)


def _tc(kind):
    return lambda t: sensors.tc_microvolt(kind, t)


TEMP_SENSORS = {
    "Pt100": (_pt(100.0), 0.2, 0.1, 0.0),
    "Pt1000": (_pt(1000.0), 0.2, 0.1, 0.0),
    "Cu50": (_cu(50.0), 0.3, 0.1, 0.0),
    "Cu100": (_cu(100.0), 0.3, 0.1, 0.0),
    "K": (_tc("K"), 1.0, 0.1, 1.0),
    "J": (_tc("J"), 1.0, 0.1, 1.0),
    "E": (_tc("E"), 1.0, 0.1, 1.0),
    "T": (_tc("T"), 0.5, 0.1, 1.0),
    "N": (_tc("N"), 1.0, 0.1, 1.0),
    "R": (_tc("R"), 2.0, 0.1, 1.0),
    "S": (_tc("S"), 2.0, 0.1, 1.0),
    "B": (_tc("B"), 3.0, 0.1, 0.0),
}
THERMOCOUPLES = {"K", "J", "E", "T", "N", "R", "S", "B"}

# Standard and precision measuring ranges (degC) and the smallest span of each sensor.
STD_RANGE = {
    "Pt100": (-200, 850, 10), "Pt1000": (-200, 850, 10), "Cu50": (-50, 150, 10),
    "Cu100": (-50, 150, 10), "K": (-200, 1372, 50), "J": (-200, 1200, 50),
    "E": (-200, 1000, 50), "T": (-200, 400, 50), "N": (-200, 1300, 50), "R": (0, 1768, 500),
    "S": (0, 1768, 500), "B": (400, 1820, 500),
}
PRECISION_RANGE = {
    "Pt100": (-150, 500), "Pt1000": (-50, 150), "Cu50": (0, 100), "Cu100": (0, 100),
    "K": (0, 600), "J": (0, 400), "E": (0, 400), "T": (-100, 200), "N": (0, 600),
    "R": (600, 1600), "S": (600, 1600), "B": (600, 1800),
}
INTER_COEF = 0.8  # factory acceptance at 80 % of the data-sheet accuracy


def scale(x, lo, hi):
    return max(0, min(65535, int(round(65535.0 * (x - lo) / (hi - lo)))))


def temp_tables(name, tmin, tmax):
    f = TEMP_SENSORS[name][0]
    smin, smax = f(tmin), f(tmax)
    table = [scale(f(tmin + i * (tmax - tmin) / (TABLE_POINTS - 1)), smin, smax)
             for i in range(TABLE_POINTS)]
    inv = []
    for j in range(INV_POINTS):
        s = smin + j * (smax - smin) / (INV_POINTS - 1)
        inv.append(scale(sensors.inverse(f, s, tmin, tmax), tmin, tmax))
    cjc = []
    if name in THERMOCOUPLES:
        cjc = [int(round(sensors.tc_microvolt(name, t))) for t in CJC_TEMPS]
    return table, inv, cjc


def temp_entry(name, code, precision=False, tables=True):
    lo, hi, span = STD_RANGE[name]
    if precision:
        lo, hi = PRECISION_RANGE[name]
    _, abs_err, rel_err, cjc_err = TEMP_SENSORS[name]
    if precision:
        abs_err = abs_err / 2
    table, inv, cjc = temp_tables(name, lo, hi) if tables else ([], [], [])
    return dict(unit="@degree@", code=code, type=name,
                display=f"{name}({lo}@To@{hi}@degree@)", max=hi, min=lo, span=span,
                abs=abs_err, rel=rel_err, cjc=cjc_err, coef=INTER_COEF,
                table=table, inv=inv, cjctab=cjc)


def linear_entry(type_, code, unit, lo, hi, span, abs_err, rel_err, display=None):
    if display is None:
        display = f"{_fmt(lo)}@To@{_fmt(hi)}{unit}"
    return dict(unit=unit, code=code, type=type_, display=display, max=hi, min=lo, span=span,
                abs=abs_err, rel=rel_err, cjc=0.0, coef=INTER_COEF, table=[], inv=[], cjctab=[])


def _fmt(x):
    return str(int(x)) if float(x).is_integer() else str(x)


# ---------------------------------------------------------------- the four groups

RTD_NAMES = ["Pt100", "Pt1000", "Cu50", "Cu100"]
TC_NAMES = ["K", "J", "E", "T", "N", "R", "S", "B"]

# Ostra/Yelvan device codes: the standard range of a sensor has the base code, its precision
# range the base code + 128 (Pt100 precision = 136, which the Ostra range registers store in
# hundredths). Entries come in pairs, standard first, so the Yelvan pages, which use the even
# positions only, offer the standard ranges.
OSTRA_CODE = {"Pt100": 8, "Pt1000": 9, "Cu50": 10, "Cu100": 11, "K": 16, "J": 17, "E": 18,
              "T": 19, "N": 20, "R": 21, "S": 22, "B": 23}


def ostra_pairs(names):
    out = []
    for n in names:
        out.append(temp_entry(n, OSTRA_CODE[n]))
        out.append(temp_entry(n, OSTRA_CODE[n] + 128, precision=True))
    return out


def ostra_mv_pairs():
    return [linear_entry("mV", 32, "mV", -10, 100, 5, 0.02, 0.05),
            linear_entry("mV", 160, "mV", 0, 20, 2, 0.01, 0.05),
            linear_entry("mV", 33, "mV", -100, 100, 5, 0.02, 0.05),
            linear_entry("mV", 161, "mV", -20, 20, 2, 0.01, 0.05)]


def group_ostra():
    return [
        ("RTD", 1, ostra_pairs(RTD_NAMES)),
        ("TC", 2, ostra_pairs(TC_NAMES)),
        ("JK", 2, ostra_pairs(["K", "J"])),
        ("UniV", 3, ostra_pairs(["Pt100", "Cu50"] + TC_NAMES) + ostra_mv_pairs()),
        ("R", 4, [
            # The potentiometer comes first: the Ostra input page writes the first entry of
            # the class for it. Code 67 is the 10 kOhm range, kept in ohm/1000 steps.
            linear_entry("Potentiometer", 66, "%", 0, 100, 10, 0.2, 0.1, display="Potentiometer"),
            linear_entry("R", 67, "k@ohm@", 0, 10, 1, 0.005, 0.1),
            linear_entry("R", 64, "@ohm@", 0, 400, 10, 0.1, 0.05),
            linear_entry("R", 192, "@ohm@", 0, 200, 5, 0.05, 0.05),
            linear_entry("R", 65, "@ohm@", 0, 4000, 100, 1.0, 0.05),
            linear_entry("R", 193, "@ohm@", 0, 2000, 50, 0.5, 0.05),
        ]),
        ("mV", 5, ostra_mv_pairs()),
        # Current inputs of the Yelvan relay line: code 0 stores values in thousandths.
        ("mA", 6, [linear_entry("mA", 0, "mA", 3.0, 21.3, 1, 0.01, 0.05, display="4@To@20mA"),
                   linear_entry("mA", 1, "mA", 0, 21.3, 1, 0.01, 0.05, display="0@To@20mA")]),
    ]


# Brennik-family codes (Brennik, Dorsalo, Nimbo, Cavel): class 0 = code byte, class 1 = 256 +
# code byte, class 2 = 512 (the millivolt input).
BRENNIK_CODE = {"Pt100": 1, "Pt1000": 2, "Cu50": 3, "Cu100": 4, "K": 257, "J": 258, "E": 259,
                "T": 260, "N": 261, "R": 262, "S": 263, "B": 264}


def group_brennik():
    rtd = [temp_entry(n, BRENNIK_CODE[n]) for n in RTD_NAMES]
    # The input pages drop the last two entries of a class when the model has IsHaveMV "Yes".
    rtd += [linear_entry("R", 5, "@ohm@", 0, 400, 10, 0.1, 0.05),
            linear_entry("R", 6, "@ohm@", 0, 4000, 100, 1.0, 0.05)]
    tc = [temp_entry(n, BRENNIK_CODE[n]) for n in TC_NAMES]
    tc += [linear_entry("mV", 265, "mV", -10, 100, 5, 0.02, 0.05),
           linear_entry("mV", 266, "mV", -100, 100, 5, 0.02, 0.05)]
    mv = [linear_entry("mV", 512, "mV", -10, 100, 5, 0.02, 0.05)]
    # Position matters for the two-channel Cavel page: group 0 RTD (its first three entries
    # mark an RTD channel), group 2 TC (its first eight mark a thermocouple channel), group 3
    # the eleven sensors a Cavel channel offers.
    both = [temp_entry(n, BRENNIK_CODE[n]) for n in ["Pt100", "Pt1000", "Cu50"] + TC_NAMES]
    return [("RTD", 1, rtd), ("mV", 3, mv), ("TC", 2, tc), ("RTDTC", 4, both)]


WEND_CODE = {"Pt100": 1, "Pt1000": 2, "Cu50": 3, "Cu100": 4, "K": 16, "J": 17, "E": 18,
             "T": 19, "N": 20, "R": 21, "S": 22, "B": 23}


def group_wend():
    rtd = [temp_entry(n, WEND_CODE[n]) for n in RTD_NAMES]
    tc = [temp_entry(n, WEND_CODE[n]) for n in TC_NAMES]
    return [
        ("RTD", 1, rtd),
        ("TC", 2, tc),
        ("RTDTC", 3, [temp_entry(n, WEND_CODE[n]) for n in RTD_NAMES + TC_NAMES]),
        ("R", 4, [linear_entry("R", 32, "@ohm@", 0, 400, 10, 0.1, 0.05),
                  linear_entry("R", 33, "@ohm@", 0, 4000, 100, 1.0, 0.05)]),
        ("mV", 5, [linear_entry("mV", 48, "mV", -10, 100, 5, 0.02, 0.05),
                   linear_entry("mV", 49, "mV", -100, 100, 5, 0.02, 0.05)]),
        ("mA", 6, [linear_entry("mA", 64, "mA", 4, 20, 1, 0.01, 0.05),
                   linear_entry("mA", 65, "mA", 0, 20, 1, 0.01, 0.05)]),
        ("V", 7, [linear_entry("V", 80, "V", 0, 10, 1, 0.005, 0.05),
                  linear_entry("V", 81, "V", 1, 5, 0.5, 0.005, 0.05),
                  linear_entry("V", 82, "V", 0, 5, 0.5, 0.005, 0.05)]),
    ]


def group_jask_zindel():
    return [("UI", 0, [
        linear_entry("V", 0, "V", 0, 10, 1, 0.005, 0.1, display="0-10 V"),
        linear_entry("V", 1, "V", 0, 5, 1, 0.005, 0.1, display="0-5 V"),
        linear_entry("V", 2, "V", 1, 5, 1, 0.005, 0.1, display="1-5 V"),
        linear_entry("V", 3, "V", -10, 10, 2, 0.01, 0.1, display="-10-10 V"),
        linear_entry("mA", 4, "mA", 4, 20, 2, 0.01, 0.1, display="4-20 mA"),
        linear_entry("mA", 5, "mA", 0, 20, 2, 0.01, 0.1, display="0-20 mA"),
    ])]


# ---------------------------------------------------------------- writing

def esc(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def num(x):
    if isinstance(x, int) or float(x).is_integer():
        return str(int(x))
    return repr(float(x))


def write_values(tag, values):
    if not values:
        return f"<{tag}/>"
    return f"<{tag}>" + "".join(f"<v>{v}</v>" for v in values) + f"</{tag}>"


def render():
    out = ['<?xml version="1.0" encoding="GB2312"?>',
           "<!-- Sensor catalogue. Generated by tools/gradgen/gradgen.py; do not edit. -->"]
    for top, groups in (("SOstraQarv", group_ostra()), ("SBrennik", group_brennik()),
                        ("JaskZindel", group_jask_zindel()), ("SWend", group_wend())):
        out.append(f"<{top}>")
        for pro_type, pro_code, entries in groups:
            out.append(f'  <Class proType="{esc(pro_type)}" proTypeCode="{pro_code}">')
            for e in entries:
                attrs = (f'unit="{esc(e["unit"])}" inputTypeCode="{e["code"]}" '
                         f'type="{esc(e["type"])}" strDisplay="{esc(e["display"])}" '
                         f'max="{num(e["max"])}" min="{num(e["min"])}" '
                         f'rangeMin="{num(e["span"])}" absoluteError="{num(e["abs"])}" '
                         f'relativeError="{num(e["rel"])}" cJCError="{num(e["cjc"])}" '
                         f'interCoef="{num(e["coef"])}"')
                out.append(f"    <Sensor {attrs}>")
                out.append("      " + write_values("table", e["table"]))
                out.append("      " + write_values("invTable", e["inv"]))
                out.append("      " + write_values("cjcTable", e["cjctab"]))
                out.append("    </Sensor>")
            out.append("  </Class>")
        out.append(f"</{top}>")
    return ("\r\n".join(out) + "\r\n").encode("gbk")


def main():
    sensors.self_check()
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "data", "ConfigFile", "ConfigXML", "GraduationXml.xml")
    data = render()
    if "--check" in sys.argv:
        with open(path, "rb") as f:
            if f.read() != data:
                raise SystemExit(f"{path} is stale: run tools/gradgen/gradgen.py")
        return
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote {os.path.normpath(path)} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
