/*
 * Builds the form of a linear range calculator and does its two jobs: filling the percent, alarm
 * and dead-band rows from four typed limits, and converting one value between percent, input and
 * output. OnInitDialog creates the widgets and gives each row a rule in m_Compute. The start
 * button runs those rules in the order of computeList, where the limits come first because they
 * fill the g_Calc texts that later rules read; the converter refreshes the same texts itself.
 * Switching a unit rewrites the numbers in the edits, and g_SpareTextRecord remembers the unit
 * they are in and the converter field entered last.
 */
#include "tabs/DebugCalculatorFreq.h"

#include "framework/LangString.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "tabs/DebugOstraCalculatorDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPalette>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

SpareTextRecord g_SpareTextRecord;
QString g_CalcInputHigh;
QString g_CalcInputLow;
QString g_CalcOutputHigh;
QString g_CalcOutputLow;

namespace {

// String ids of the converter's hints, indexed like activeField: percentage, input value, output
// value.
constexpr int kPlaceholderIds[3] = {3915, 3916, 3917};

void ErrorBox(int id)
{
    MessageBox(nullptr, LoadLangString(id), QStringLiteral("error"));
}

// The leading number of a text in single precision; false when there is none or it is not
// finite (such a text counts as missing).
bool LeadingNumber(const QString& text, float* value)
{
    int used = 0;
    const double parsed = CParseDouble(text, &used);
    // A number beyond the range of float, such as 1e39, turns infinite here and is refused below;
    // *value then stays as it was.
    const float single = float(parsed);
    if (used == 0 || !std::isfinite(single))
        return false;
    *value = single;
    return true;
}

// Reads without a check. The row rules may use it on the g_Calc texts because the limit rows
// passed LeadingNumber earlier in the same run.
float Number(const QString& text)
{
    return float(CParseDouble(text));
}

QString Three(float value)
{
    return CFormat("%.3f", double(value));
}

QLabel* Label(const QString& text, QWidget* parent, bool right = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (right)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

void Debug_Calculator_Freq::CFreqItem::Show(const QString& text)
{
    m_Value = text;
    if (m_pEdit)
        m_pEdit->setText(text);
}

Debug_Calculator_Freq::Debug_Calculator_Freq(QWidget* parent) : CMyCalculatorVP(kTemplateId, parent) {}

Debug_Calculator_Freq::~Debug_Calculator_Freq() = default;

bool Debug_Calculator_Freq::OnInitDialog()
{
    CMyCalculatorVP::OnInitDialog();
    // The unit handlers scale by comparing the shown unit with the last one, so both are set
    // together; the form opens in Hz and mA each time it is built.
    g_SpareTextRecord.inputUnit = g_SpareTextRecord.lastInputUnit = QStringLiteral("Hz");
    g_SpareTextRecord.outputUnit = g_SpareTextRecord.lastOutputUnit = QStringLiteral("mA");

    auto* outer = new QGridLayout(this);
    auto* frame = new QGroupBox(LoadLangString(3926), this);
    outer->addWidget(frame, 0, 0);
    auto* grid = new QGridLayout(frame);

    m_InputUnit = new QComboBox(frame);
    m_InputUnit->addItems({QStringLiteral("Hz"), QStringLiteral("r/min")});
    m_InputUnit->setCurrentText(g_SpareTextRecord.inputUnit);
    m_OutputUnit = new QComboBox(frame);
    m_OutputUnit->addItems({QStringLiteral("V"), QStringLiteral("mA")});
    m_OutputUnit->setCurrentText(g_SpareTextRecord.outputUnit);
    grid->addWidget(Label(LoadLangString(3918), frame), 0, 0);
    grid->addWidget(m_InputUnit, 0, 1);
    grid->addWidget(m_OutputUnit, 0, 2);
    grid->addWidget(Label(LoadLangString(3918), frame, true), 0, 3);
    // activated reports a choice by the user, not setCurrentText, so the setup above scales
    // nothing. It also fires when the same entry is picked again, which the handlers catch.
    connect(m_InputUnit, &QComboBox::activated, this, [this] { OnCbnSelchangeInputUnit(); });
    connect(m_OutputUnit, &QComboBox::activated, this, [this] { OnCbnSelchangeOutputUnit(); });

    // The items are members while their edits belong to the frame, so each build of the form gives
    // them new pointers and an empty value.
    auto bind = [frame](CFreqItem& item, QLabel* label) {
        item.m_pEdit = new QLineEdit(frame);
        item.m_pLabel = label;
        item.m_Value.clear();
    };
    bind(m_InputHigh, Label(LoadLangString(3905), frame));
    bind(m_InputLow, Label(LoadLangString(3906), frame));
    bind(m_OutputHigh, Label(LoadLangString(3910), frame, true));
    bind(m_OutputLow, Label(LoadLangString(3911), frame, true));
    bind(m_Perc0, Label(QStringLiteral("0%"), frame));
    bind(m_Perc50, Label(QStringLiteral("50%"), frame));
    bind(m_Perc100, Label(QStringLiteral("100%"), frame));
    bind(m_OutPerc0, Label(QStringLiteral("0%"), frame, true));
    bind(m_OutPerc50, Label(QStringLiteral("50%"), frame, true));
    bind(m_OutPerc100, Label(QStringLiteral("100%"), frame, true));
    bind(m_AlarmH, Label(LoadLangString(3710), frame));
    bind(m_AlarmL, Label(LoadLangString(3711), frame));
    bind(m_DeadH, Label(LoadLangString(3487), frame));
    bind(m_DeadL, Label(LoadLangString(3488), frame));
    // Input side on the left, output side on the right.
    auto row = [grid](int r, CFreqItem& left, CFreqItem* right) {
        grid->addWidget(left.m_pLabel, r, 0);
        grid->addWidget(left.m_pEdit, r, 1);
        if (right) {
            grid->addWidget(right->m_pEdit, r, 2);
            grid->addWidget(right->m_pLabel, r, 3);
        }
    };
    row(1, m_InputHigh, &m_OutputHigh);
    row(2, m_InputLow, &m_OutputLow);
    auto* compute = new QPushButton(LoadLangString(3914), frame);
    auto* clear = new QPushButton(LoadLangString(3925), frame);
    grid->addWidget(compute, 3, 0);
    grid->addWidget(clear, 3, 3);
    row(4, m_Perc0, &m_OutPerc0);
    row(5, m_Perc50, &m_OutPerc50);
    row(6, m_Perc100, &m_OutPerc100);
    row(7, m_AlarmH, nullptr);
    row(8, m_AlarmL, nullptr);
    row(9, m_DeadH, nullptr);
    row(10, m_DeadL, nullptr);
    connect(compute, &QPushButton::clicked, this, [this] { OnBnClickedStartCalc(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnBnClickedClearValues(); });

    auto* converter = new QWidget(frame);
    auto* line = new QHBoxLayout(converter);
    line->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // The hint is real text in the edit, not Qt's own placeholder, so other code must compare
        // against it to tell an unused field. It is set before textChanged is connected, hence the
        // direct Recolour call below.
        m_Converter[i] = new QLineEdit(Placeholder(i), converter);
        m_Converter[i]->installEventFilter(this);
        connect(m_Converter[i], &QLineEdit::textChanged, this, [this, i] { Recolour(m_Converter[i]); });
        Recolour(m_Converter[i]);
        line->addWidget(m_Converter[i]);
        if (i == 0)
            line->addWidget(Label(QStringLiteral("%"), converter));
    }
    auto* convert = new QPushButton(LoadLangString(3926), converter);
    auto* reset = new QPushButton(LoadLangString(3925), converter);
    line->addWidget(convert);
    line->addWidget(reset);
    grid->addWidget(converter, 11, 0, 1, 4);
    connect(convert, &QPushButton::clicked, this, [this] { OnBnClickedConvert(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnBnClickedClearConverter(); });

    // The limits go to the shared texts before they are checked, so an empty one empties its text.
    auto limit = [](QString* global, int message) {
        // The rule outlives this function inside m_Compute; it captures the pointer by value, and
        // that points to a global, so it stays valid.
        return [global, message](CFreqItem& item) {
            item.m_Value = item.m_pEdit->text();
            *global = item.m_Value;
            float value = 0;
            if (item.m_Value.isEmpty() || !LeadingNumber(item.m_Value, &value)) {
                ErrorBox(message);
                return false;
            }
            return true;
        };
    };
    m_InputHigh.m_Compute = limit(&g_CalcInputHigh, 3950);
    m_InputLow.m_Compute = limit(&g_CalcInputLow, 3951);
    m_OutputHigh.m_Compute = limit(&g_CalcOutputHigh, 3952);
    m_OutputLow.m_Compute = limit(&g_CalcOutputLow, 3953);
    // The 0% and 100% rows repeat the limit exactly as typed: with limits 0 and 50 they show "0"
    // and "50", while the computed middle shows "25.000".
    auto copy = [](const QString* global) {
        return [global](CFreqItem& item) {
            item.Show(*global);
            return true;
        };
    };
    m_Perc0.m_Compute = copy(&g_CalcInputLow);
    m_Perc100.m_Compute = copy(&g_CalcInputHigh);
    m_OutPerc0.m_Compute = copy(&g_CalcOutputLow);
    m_OutPerc100.m_Compute = copy(&g_CalcOutputHigh);
    m_Perc50.m_Compute = [](CFreqItem& item) {
        item.Show(Three((Number(g_CalcInputHigh) + Number(g_CalcInputLow)) / 2.0f));
        return true;
    };
    m_OutPerc50.m_Compute = [](CFreqItem& item) {
        const float inHigh = Number(g_CalcInputHigh), inLow = Number(g_CalcInputLow);
        const float outHigh = Number(g_CalcOutputHigh), outLow = Number(g_CalcOutputLow);
        // Equal input limits would make the slope below a division by zero. Rows earlier in
        // computeList are already filled at this point; later ones keep their old text.
        if (inHigh == inLow) {
            ErrorBox(kMsgEqualLimits);
            return false;
        }
        // k is the slope times 1000 and b the output at input zero. For inputs 10 to 50 and
        // outputs 4 to 20, k = 16 * 1000 / 40 = 400 and b = 4 - 400 * 10 / 1000 = 0, so the middle
        // is 60 * 400 / 2 / 1000 + 0 = 12.000.
        const float k = (outHigh - outLow) * 1000.0f / (inHigh - inLow);
        const float b = outLow - k * inLow / 1000.0f;
        item.Show(Three((inHigh + inLow) * k / 2.0f / 1000.0f + b));
        return true;
    };
    // A share of the input span, either as a point counted from the low limit or as a bare width.
    // For 10 to 50 the span is 40: the alarm points are 46.000 and 14.000, and both dead bands are
    // 1.600.
    auto share = [](double factor, bool offset) {
        return [factor, offset](CFreqItem& item) {
            const float inLow = Number(g_CalcInputLow);
            const float span = Number(g_CalcInputHigh) - inLow;
            item.Show(Three(float(span * factor + (offset ? inLow : 0.0))));
            return true;
        };
    };
    m_AlarmH.m_Compute = share(0.9, true);
    m_AlarmL.m_Compute = share(0.1, true);
    m_DeadH.m_Compute = share(0.04, false);
    m_DeadL.m_Compute = share(0.04, false);

    // The four limits must stay in front: the other rules read only the g_Calc texts, which would
    // still hold the previous run's values.
    computeList = {&m_InputHigh, &m_InputLow, &m_OutputHigh, &m_OutputLow, &m_Perc0, &m_Perc50, &m_Perc100,
                   &m_OutPerc0, &m_OutPerc50, &m_OutPerc100, &m_AlarmH, &m_AlarmL, &m_DeadH, &m_DeadL};
    // Each row is in exactly one of the two unit lists. The converter fields are in neither, so a
    // unit switch leaves their numbers alone.
    inputUnitList = {&m_InputHigh, &m_InputLow, &m_Perc0, &m_Perc50, &m_Perc100,
                     &m_AlarmH, &m_AlarmL, &m_DeadH, &m_DeadL};
    outputUnitList = {&m_OutputHigh, &m_OutputLow, &m_OutPerc0, &m_OutPerc50, &m_OutPerc100};
    return true;
}

// The items outlast their widgets, so their pointers are dropped here, and this must happen before
// computeList, the way to reach them, is cleared. OnInitDialog fills everything again.
void Debug_Calculator_Freq::OnDestroyPage()
{
    for (CFreqItem* item : computeList) {
        item->m_pEdit = nullptr;
        item->m_pLabel = nullptr;
    }
    computeList.clear();
    inputUnitList.clear();
    outputUnitList.clear();
    m_InputUnit = m_OutputUnit = nullptr;
    m_Converter = {};
}

QString Debug_Calculator_Freq::Placeholder(int field)
{
    return LoadLangString(kPlaceholderIds[field]);
}

// Any of the three hints counts, whichever field the text came from.
bool Debug_Calculator_Freq::IsPlaceholder(const QString& text) const
{
    for (int i = 0; i < 3; ++i)
        if (text == Placeholder(i))
            return true;
    return false;
}

// The textChanged handlers look their field up in m_Converter when the signal arrives, and
// OnDestroyPage empties that array, so null has to be accepted.
void Debug_Calculator_Freq::Recolour(QLineEdit* field)
{
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, IsPlaceholder(field->text()) ? QColor(192, 192, 192)
                                                                   : this->palette().color(QPalette::Text));
    field->setPalette(palette);
}

// Entering a converter field wipes it, hint or number, and makes it the one to convert from;
// leaving it empty brings the hint back. Moving the focus to a button keeps activeField, which is
// how the convert button knows the source. The event is always passed on to the base class.
bool Debug_Calculator_Freq::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 3; ++i) {
        if (watched != m_Converter[i])
            continue;
        if (event->type() == QEvent::FocusIn) {
            m_Converter[i]->clear();
            g_SpareTextRecord.activeField = i;
        } else if (event->type() == QEvent::FocusOut && m_Converter[i]->text().isEmpty()) {
            m_Converter[i]->setText(Placeholder(i));
        }
    }
    return CMyCalculatorVP::eventFilter(watched, event);
}

// Stops at the first rule that fails, since that rule has already shown its message and the later
// ones depend on the limits.
bool Debug_Calculator_Freq::OnBnClickedStartCalc()
{
    for (CFreqItem* item : computeList)
        if (!item->ComputeValue())
            return false;
    return true;
}

// Empties the edits only; the g_Calc texts keep the last limits until the next run reads the
// edits.
void Debug_Calculator_Freq::OnBnClickedClearValues()
{
    for (CFreqItem* item : computeList)
        if (item->m_pEdit)
            item->m_pEdit->clear();
}

// A plain factor suits points and widths alike, because both units of a pair share the same zero.
// Results are written with three decimals, so switching there and back can shift a small value: 1
// r/min becomes 0.017 Hz and then 1.020 r/min.
void Debug_Calculator_Freq::ScaleList(const std::vector<CFreqItem*>& list, float factor, bool divide)
{
    for (CFreqItem* item : list) {
        if (!item->m_pEdit)
            continue;
        const float value = Number(item->m_pEdit->text());
        item->m_pEdit->setText(Three(divide ? value / factor : value * factor));
    }
}

void Debug_Calculator_Freq::OnCbnSelchangeInputUnit()
{
    SpareTextRecord& s = g_SpareTextRecord;
    s.inputUnit = m_InputUnit->currentText();
    if (s.inputUnit == s.lastInputUnit)
        return;
    // One turn per second is 60 per minute: 3000 r/min becomes 50.000 Hz, and the other branch
    // turns it back. lastInputUnit moves along with the scaling, so it keeps naming the unit of
    // the numbers shown.
    if (s.inputUnit == QLatin1String("Hz")) {
        s.lastInputUnit = s.inputUnit;
        ScaleList(inputUnitList, 60.0f, true);
    } else if (s.inputUnit == QLatin1String("r/min")) {
        s.lastInputUnit = s.inputUnit;
        ScaleList(inputUnitList, 60.0f, false);
    }
}

void Debug_Calculator_Freq::OnCbnSelchangeOutputUnit()
{
    SpareTextRecord& s = g_SpareTextRecord;
    s.outputUnit = m_OutputUnit->currentText();
    if (s.outputUnit == s.lastOutputUnit)
        return;
    // The factor 4 maps 20 mA to 5.000 V and 4 mA to 1.000 V; the other branch multiplies.
    if (s.outputUnit == QLatin1String("V")) {
        s.lastOutputUnit = s.outputUnit;
        ScaleList(outputUnitList, 4.0f, true);
    } else if (s.outputUnit == QLatin1String("mA")) {
        s.lastOutputUnit = s.outputUnit;
        ScaleList(outputUnitList, 4.0f, false);
    }
}

bool Debug_Calculator_Freq::OnBnClickedConvert()
{
    // Without a built form the edit pointers used below are null.
    if (!IsCreated())
        return false;
    QString texts[3];
    bool allPlaceholders = true;
    for (int i = 0; i < 3; ++i) {
        texts[i] = m_Converter[i]->text();
        allPlaceholders = allPlaceholders && texts[i] == Placeholder(i);
    }
    // Clearing the converter does not reset this index, so it may name a field that shows only its
    // hint.
    const int active = g_SpareTextRecord.activeField;
    float given = 0;
    // The field to convert from must hold a number.
    if (allPlaceholders || active < 0 || active > 2 || !LeadingNumber(texts[active], &given)) {
        ErrorBox(3965);
        return false;
    }
    struct Limit
    {
        CFreqItem* item;
        QString* global;
        int message;
        float value;
    };
    Limit limits[] = {{&m_InputHigh, &g_CalcInputHigh, 3950, 0},
                      {&m_InputLow, &g_CalcInputLow, 3951, 0},
                      {&m_OutputHigh, &g_CalcOutputHigh, 3952, 0},
                      {&m_OutputLow, &g_CalcOutputLow, 3953, 0}};
    // All four texts are refreshed before the first check, so a refused limit still leaves every
    // g_Calc text equal to its edit.
    for (Limit& limit : limits)
        *limit.global = limit.item->m_pEdit->text();
    for (Limit& limit : limits) {
        if (limit.global->isEmpty() || !LeadingNumber(*limit.global, &limit.value)) {
            ErrorBox(limit.message);
            return false;
        }
    }
    const float h = limits[0].value, l = limits[1].value, m = limits[2].value, o = limits[3].value;
    // k divides by the input span in every case, but only the way back from an output value
    // divides by the output span. With equal output limits the other two cases still work and give
    // that constant output.
    if (h == l || (active == 2 && m == o)) {
        ErrorBox(kMsgEqualLimits);
        return false;
    }
    const float k = (m - o) * 1000.0f / (h - l);
    const float b = o - k * l / 1000.0f;
    switch (active) {
    // With inputs 0 to 50 and outputs 4 to 20, k is 320 and b is 4: 25% gives input 12.500 and
    // output 320 * 12.5 / 1000 + 4 = 8.000. The percentage stays as typed.
    case 0: {
        const float input = ((h - l) * given + l * 100.0f) / 100.0f;
        texts[1] = Three(input);
        texts[2] = Three(k * input / 1000.0f + b);
        break;
    }
    case 1:
        texts[0] = Three((given - l) * 100.0f / (h - l));
        texts[1] = Three(given);
        texts[2] = Three(k * given / 1000.0f + b);
        break;
    default: {
        // The inverse line, output to input. With the same limits kBack = 50 * 1000 / 16 = 3125
        // and bBack = -12.5, so output 8 gives 25 - 12.5 = 12.500, which is 25.000%.
        const float kBack = (h - l) * 1000.0f / (m - o);
        const float bBack = l - kBack * o / 1000.0f;
        const float input = kBack * given / 1000.0f + bBack;
        texts[1] = Three(input);
        texts[0] = Three((input - l) * 100.0f / (h - l));
        break;
    }
    }
    // Each changed text also triggers Recolour, which takes the hint colour off the results.
    for (int i = 0; i < 3; ++i)
        m_Converter[i]->setText(texts[i]);
    return true;
}

void Debug_Calculator_Freq::OnBnClickedClearConverter()
{
    for (int i = 0; i < 3; ++i)
        if (m_Converter[i])
            m_Converter[i]->setText(Placeholder(i));
}
