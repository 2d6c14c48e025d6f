#pragma once
// Where a station's instruments are as a technician follows a flow's boxes: the meter, the
// calibrator's measuring input and its source, each wired to one terminal (channel) and set
// to one function. A box in the fixed words (Chinese, then the same in English) moves one; no
// other step does. What each point needs of them is read from its step: the meter at the
// channel of the point's key, in current when its formula makes milliamperes of amperes, in
// voltage otherwise; the calibrator's measuring input at the key's channel in current; its
// source at the key's channel in the function its command names.
#include "config/FlowRecords.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace flowwiring {

enum Instrument { Meter, Measure, Source, kInstruments };

struct Place
{
    int channel = 1;
    char function = 'A';  // 'A' current, 'V' voltage
    bool operator==(const Place&) const = default;
};

inline const char* InstrumentName(int which)
{
    static const char* const names[] = {"the meter", "the calibrator's measuring input", "the calibrator's source"};
    return names[which];
}

inline std::string Describe(Place place)
{
    return "CH" + std::to_string(place.channel) + (place.function == 'A' ? " current" : " voltage");
}

struct Move
{
    Instrument which;
    Place to;
};

// The box's move, when its words are the fixed ones in both languages and say the same; a box
// whose halves disagree moves nothing (english reports it).
inline std::optional<Move> BoxMove(const QString& text, bool* halvesDisagree = nullptr)
{
    static const QRegularExpression chinese(QString::fromUtf8(
        "^请将(万用表|校准仪测量端|校准仪输出端)接到CH(\\d)(输出|输入)并切换到(电流|电压)档后确定 / "));
    static const QRegularExpression english(QStringLiteral(
        " / Connect (the meter|the calibrator's measuring input|the calibrator's source) to the CH(\\d) "
        "(output|input) and set it to (current|voltage), then press OK$"));
    const QRegularExpressionMatch zh = chinese.match(text);
    if (!zh.hasMatch())
        return std::nullopt;
    const int which = QStringList{QString::fromUtf8("万用表"), QString::fromUtf8("校准仪测量端"),
                                  QString::fromUtf8("校准仪输出端")}
                          .indexOf(zh.captured(1));
    const Place to{zh.captured(2).toInt(), zh.captured(4) == QString::fromUtf8("电流") ? 'A' : 'V'};
    const QRegularExpressionMatch en = english.match(text);
    const bool same = en.hasMatch() && en.captured(1) == QLatin1String(InstrumentName(which)) &&
                      en.captured(2) == zh.captured(2) &&
                      en.captured(3) == (which == Source ? QLatin1String("input") : QLatin1String("output")) &&
                      en.captured(4) == (to.function == 'A' ? QLatin1String("current") : QLatin1String("voltage"));
    // The source goes on an input, the others on an output: a box naming another terminal
    // cannot be followed.
    const bool terminal = zh.captured(3) == (which == Source ? QString::fromUtf8("输入") : QString::fromUtf8("输出"));
    if (halvesDisagree)
        *halvesDisagree = !same;
    if (!same || !terminal)
        return std::nullopt;
    return Move{Instrument(which), to};
}

inline int KeyChannel(const QString& key)
{
    static const QRegularExpression channel(QStringLiteral("CH(\\d)$"));
    const QRegularExpressionMatch m = channel.match(key);
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

// What the step needs of an instrument, if anything.
inline std::optional<Move> StepNeeds(const StepRecord& step)
{
    if (step.region != QLatin1String("SettingCalibrate"))
        return std::nullopt;
    const QString& action = step.actionCommand;
    const int channel = KeyChannel(step.targetObject);
    if (action == QLatin1String("ReadMuiltimeterToScreen") || action == QLatin1String("ReadMuiltimeterToData"))
        return Move{Meter, {channel, step.valueSend.trimmed() == QLatin1String("*1000") ? 'A' : 'V'}};
    if (action == QLatin1String("MC6MeasureI"))
        return Move{Measure, {channel, 'A'}};
    if (action == QLatin1String("MC6MeasureV"))
        return Move{Measure, {channel, 'V'}};
    if (action == QLatin1String("MC64mAOut") || action == QLatin1String("MC620mAOut"))
        return Move{Source, {channel, 'A'}};
    if (action == QLatin1String("MC61VOut") || action == QLatin1String("MC610VOut"))
        return Move{Source, {channel, 'V'}};
    return std::nullopt;
}

// Follows a flow from the places given: moves the instruments as its boxes say and, with
// faults, names every step that needs an instrument somewhere it is not.
inline void Replay(const FlowRecord& flow, Place (&at)[kInstruments], std::vector<std::string>* faults)
{
    for (std::size_t i = 0; i < flow.steps.size(); ++i) {
        const StepRecord& step = flow.steps[i];
        if (step.actionCommand == QLatin1String("PopOutMsgBox")) {
            if (const auto move = BoxMove(step.valueRecv))
                at[move->which] = move->to;
            continue;
        }
        const auto need = StepNeeds(step);
        if (faults && need && !(at[need->which] == need->to))
            faults->push_back(flow.name.toStdString() + " step " + std::to_string(i) + " (" +
                              step.targetObject.toStdString() + ") needs " + InstrumentName(need->which) + " on " +
                              Describe(need->to) + ", which is on " + Describe(at[need->which]));
    }
}

// Where each instrument the flow uses must be at its first point that uses it.
inline std::vector<std::optional<Place>> FirstNeeds(const FlowRecord& flow)
{
    std::vector<std::optional<Place>> first(kInstruments);
    for (const StepRecord& step : flow.steps)
        if (const auto need = StepNeeds(step); need && !first[need->which])
            first[need->which] = need->to;
    return first;
}

}  // namespace flowwiring
