#include "tabs/DebugOstraCalculatorDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageFrame.h"
#include "framework/PageOperation.h"
#include "framework/UnitTables.h"
#include "lines/brennik/BrennikRegisters.h"
#include "lines/lumbo/LumboRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <initializer_list>

namespace {

const char* const kBrennikKey = "DebugCalculator_Brennik";
const char* const kLumboKey = "DebugCalculator_Lumbo";
const char* const kDorsaloKey = "DebugCalculator_Dorsalo";

// The lines whose upload reads nothing, and what it says instead (0: it reads).
int NothingToReadText()
{
    const QString& key = g_Selection.version.typeDlgDebugCalculator;
    if (key == QLatin1String(kLumboKey))
        return 3961;
    // A Dorsalo answers no Regular request, and its registers hold no figures of this kind.
    if (key == QLatin1String(kDorsaloKey))
        return kMsgValuesAreTyped;
    return 0;
}

QLabel* Label(int id, QWidget* parent)
{
    auto* label = new QLabel(LoadLangString(id), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The range limits as the configuration pages show them: by the range kind the device reports.
QString InputLimitText(int kind, int raw)
{
    if (kind == 136)
        return CFormat("%.2f", raw / 100.0 - 150.0);
    if (kind == 67)
        return CFormat("%.3f", raw / 1000.0);
    return CFormat("%.0f", double(raw - 300));
}

// A field as a number: false when it holds no leading number or not a finite one.
bool FieldNumber(const QLineEdit* field, double* value)
{
    const QString text = field->text();
    int used = 0;
    const double parsed = CParseDouble(text, &used);
    if (used == 0 || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// Keeps label as large as the largest of the texts needs, whichever it shows or none.
void ReserveLabelRoom(QLabel* label, std::initializer_list<int> ids)
{
    label->ensurePolished();
    QSize room;
    for (const int id : ids) {
        label->setText(LoadLangString(id));
        room = room.expandedTo(label->sizeHint());
    }
    label->clear();
    label->setMinimumSize(room);
}

void ErrorBox(int id)
{
    MessageBox(nullptr, LoadLangString(id), QStringLiteral("error"));
}

// The unit a sensor's accuracy figures are given in: ℃ for a temperature, else its own unit.
QString FigureUnit(const QString& sensorUnit)
{
    const UnitQuantity quantity = QuantityOfUnit(sensorUnit);
    return quantity == UnitQuantity::Temperature ? BaseUnitOf(quantity) : sensorUnit;
}

// The unit of the line's input type before anything is read: that of the first sensor of its
// class in the catalogue. A Lumbo's input type is only known from the device.
QString InputTypeUnit()
{
    const auto& version = g_Selection.version;
    const QString& key = version.typeDlgDebugCalculator;
    const bool ostra = key != QLatin1String(kBrennikKey) && key != QLatin1String(kDorsaloKey);
    if (key == QLatin1String(kLumboKey))
        return QString();
    const std::vector<GraduationGroup>& groups = ostra ? g_GradOstraQarv : g_GradBrennik;
    const QString& type = ostra ? version.SOstraQarv.inputType : version.SBrennik.inputType;
    for (const GraduationGroup& group : groups)
        if (group.proType == type)
            return group.entries.empty() ? QString() : FigureUnit(group.entries.front().unit);
    return QString();
}

}  // namespace

CDebugOstraCalculatorDlg::CDebugOstraCalculatorDlg(QWidget* parent) : CMyCalculatorVP(kTemplateId, parent) {}

CDebugOstraCalculatorDlg::~CDebugOstraCalculatorDlg() = default;

bool CDebugOstraCalculatorDlg::OnInitDialog()
{
    CMyCalculatorVP::OnInitDialog();
    auto* outer = new QGridLayout(this);
    auto* frame = new QGroupBox(LoadLangString(3901), this);
    outer->addWidget(frame, 0, 0);
    auto* grid = new QGridLayout(frame);
    auto edit = [frame] { return new QLineEdit(frame); };
    m_Model = edit();
    grid->addWidget(Label(3902, frame), 0, 0);
    grid->addWidget(m_Model, 0, 1, 1, 5);
    // Two figures a row, as label, field, unit.
    QLabel* percent = nullptr;
    auto pair = [&](int row, int leftId, QLineEdit*& left, QLabel** leftUnit, int rightId, QLineEdit*& right,
                    QLabel** rightUnit) {
        left = edit();
        right = edit();
        grid->addWidget(Label(leftId, frame), row, 0);
        grid->addWidget(left, row, 1);
        if (leftUnit)
            grid->addWidget(*leftUnit = new QLabel(frame), row, 2);
        grid->addWidget(Label(rightId, frame), row, 3);
        grid->addWidget(right, row, 4);
        if (rightUnit)
            grid->addWidget(*rightUnit = new QLabel(frame), row, 5);
    };
    pair(1, 3903, m_Absolute, &m_AbsoluteUnit, 3908, m_Relative, &percent);
    pair(2, 3904, m_Cjc, &m_CjcUnit, 3909, m_Coefficient, nullptr);
    pair(3, 3905, m_InputHigh, &m_InputHighUnit, 3906, m_InputLow, &m_InputLowUnit);
    pair(4, 3910, m_OutputHigh, nullptr, 3911, m_OutputLow, nullptr);
    pair(5, 3907, m_Standard, nullptr, 3912, m_Actual, nullptr);
    percent->setText(QStringLiteral("%"));
    for (QLabel* unit : {m_AbsoluteUnit, m_CjcUnit, m_InputHighUnit, m_InputLowUnit}) {
        unit->setTextFormat(Qt::PlainText);
        // Room for the widest unit, so that a relabelling moves nothing.
        unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QString::fromUtf8("kΩ ")));
    }
    SetUnit(InputTypeUnit());
    m_Result = edit();
    m_Upload = new QPushButton(LoadLangString(3913), frame);
    m_Compute = new QPushButton(LoadLangString(3914), frame);
    grid->addWidget(m_Result, 6, 0, 1, 3);
    grid->addWidget(m_Upload, 6, 3, 1, 2);
    grid->addWidget(m_Compute, 6, 5);
    // Each field starts as wide as the value it takes, so that typing it moves nothing.
    for (QLineEdit* field : {m_Absolute, m_Relative, m_Cjc, m_Coefficient, m_InputHigh, m_InputLow,
                             m_OutputHigh, m_OutputLow, m_Standard, m_Actual})
        ReserveEditWidth(field, QStringLiteral("-1234.567"));
    ReserveEditWidth(m_Model, g_Selection.modelName);
    ReserveEditWidth(m_Result, QString::fromUtf8("不合格：-100.000%/-1234.567℃"));
    m_Progress = new CMyProgressCtrl(frame);
    m_Status = new QLabel(frame);
    m_Status->setTextFormat(Qt::PlainText);
    // The status texts this calculator's upload may show take their room from the start, so that
    // the tab stays where it is under the cursor when one appears.
    const int nothing = NothingToReadText();
    ReserveLabelRoom(m_Status, nothing ? std::initializer_list<int>{nothing, 3959} : std::initializer_list<int>{3958, 3959, 3960});
    grid->addWidget(m_Progress, 7, 0, 1, 3);
    grid->addWidget(m_Status, 7, 3, 1, 3);
    connect(m_Upload, &QPushButton::clicked, this, [this] { OnBnClickedUploadInfo(); });
    connect(m_Compute, &QPushButton::clicked, this, [this] { ComputeAccuracy(); });
    return true;
}

void CDebugOstraCalculatorDlg::OnDestroyPage()
{
    m_Model = m_Absolute = m_Relative = m_Cjc = m_Coefficient = nullptr;
    m_InputHigh = m_InputLow = m_OutputHigh = m_OutputLow = m_Standard = m_Actual = m_Result = nullptr;
    m_Upload = m_Compute = nullptr;
    m_Progress = nullptr;
    m_Status = nullptr;
    m_AbsoluteUnit = m_CjcUnit = m_InputHighUnit = m_InputLowUnit = nullptr;
}

void CDebugOstraCalculatorDlg::SetUnit(const QString& unit)
{
    m_Unit = unit;
    for (QLabel* label : {m_AbsoluteUnit, m_CjcUnit, m_InputHighUnit, m_InputLowUnit})
        if (label)
            label->setText(unit);
}

bool CDebugOstraCalculatorDlg::OnBnClickedUploadInfo()
{
    if (!IsCreated())
        return false;
    const PageOperation op;
    if (!op)
        return false;
    const PageGuard guard(this);
    // A Lumbo keeps its input points where the Ostra keeps its range, and a Dorsalo answers no
    // request of this upload: nothing is read, the figures are typed, and that is no failure.
    if (const int nothing = NothingToReadText()) {
        m_Model->setText(g_Selection.modelName);
        m_Progress->BeginSteps(1);
        // A Lumbo's input type says the unit its figures and limits are typed in.
        bool read = true;
        if (g_Selection.version.typeDlgDebugCalculator == QLatin1String(kLumboKey)) {
            std::uint8_t first = 0, second = 0;
            read = m_pComm && m_pComm->RegularReadPair(lumbo::kTypes, 2, &first, &second);
            if (!guard.Alive())
                return false;
            if (read)
                SetUnit((first & 1) != 0 ? QStringLiteral("V") : QStringLiteral("mA"));
        }
        m_Progress->CompleteSteps();
        m_Status->setText(LoadLangString(read ? nothing : 3959));
        return read;
    }
    m_Progress->BeginSteps(6);
    m_Status->setText(LoadLangString(3958));
    const bool brennik = g_Selection.version.typeDlgDebugCalculator == QLatin1String(kBrennikKey);
    const bool done = brennik ? UploadBrennikInfo() : UploadRegularInfo();
    if (!guard.Alive())
        return false;
    m_Progress->CompleteSteps();
    m_Status->setText(LoadLangString(done ? 3960 : 3959));
    return done;
}

bool CDebugOstraCalculatorDlg::FillFigures(const std::vector<GraduationGroup>& groups, const QString& type,
                                           int code)
{
    for (const GraduationGroup& group : groups) {
        if (group.proType != type)
            continue;
        // Only the first group of the type is searched.
        for (const GraduationEntry& entry : group.entries) {
            if (entry.inputTypeCode != code)
                continue;
            m_Coefficient->setText(CFormat("%.2f", entry.interCoef));
            m_Absolute->setText(CFormat("%.2f", entry.absoluteError));
            m_Relative->setText(CFormat("%.3f", entry.relativeError));
            m_Cjc->setText(CFormat("%.2f", entry.cJCError));
            SetUnit(FigureUnit(entry.unit));
            return true;
        }
        return false;
    }
    return false;
}

bool CDebugOstraCalculatorDlg::UploadRegularInfo()
{
    CDeviceComm* comm = m_pComm;
    const PageGuard guard(this);
    m_Model->setText(g_Selection.modelName);
    m_Progress->StepIt();
    if (!comm)
        return false;

    std::uint8_t first = 0, kind = 0;
    if (!comm->RegularReadPair(272, 2, &first, &kind) || !guard.Alive())
        return false;
    FillFigures(g_GradOstraQarv, g_Selection.version.SOstraQarv.inputType, kind);
    m_Progress->StepIt();

    int raw = 0;
    if (!comm->RegularReadU16(286, 2, &raw) || !guard.Alive())
        return false;
    m_InputHigh->setText(InputLimitText(kind, raw));
    m_Progress->StepIt();
    if (!comm->RegularReadU16(284, 2, &raw) || !guard.Alive())
        return false;
    m_InputLow->setText(InputLimitText(kind, raw));
    m_Progress->StepIt();
    if (!comm->RegularReadU16(396, 2, &raw) || !guard.Alive())
        return false;
    m_OutputHigh->setText(CFormat("%.3f", double(float(raw) / 1000.0f)));
    m_Progress->StepIt();
    if (!comm->RegularReadU16(394, 2, &raw) || !guard.Alive())
        return false;
    m_OutputLow->setText(CFormat("%.3f", double(float(raw) / 1000.0f)));
    m_Progress->StepIt();
    return true;
}

bool CDebugOstraCalculatorDlg::UploadBrennikInfo()
{
    CDeviceComm* comm = m_pComm;
    const PageGuard guard(this);
    m_Model->setText(g_Selection.modelName);
    m_Progress->StepIt();
    if (!comm)
        return false;

    // Sensor class, then the code of a class-0 and of a class-1 sensor: the input page's
    // encoding. A class of 3 or more names no sensor.
    std::uint8_t sensorClass = 0, code0 = 0, code1 = 0;
    if (!comm->ReadU8(1, 12, &sensorClass) || !guard.Alive())
        return false;
    if (!comm->ReadU8(2, 12, &code0) || !guard.Alive())
        return false;
    if (!comm->ReadU8(3, 12, &code1) || !guard.Alive())
        return false;
    int code = -1;
    if (sensorClass == 0)
        code = code0;
    else if (sensorClass == 1)
        code = 256 + code1;
    else if (sensorClass == 2)
        code = 512;
    if (code < 0 || !FillFigures(g_GradBrennik, g_Selection.version.SBrennik.inputType, code))
        m_Coefficient->setText(QStringLiteral("unknown"));
    // The range is kept in the PV unit.
    std::uint8_t pvCode = 0;
    if (!comm->ReadU8(brennik::kPvUnit, 12, &pvCode) || !guard.Alive())
        return false;
    const QString pvUnit = UnitCodeText(RegisterPvUnitCodes(), pvCode);
    m_Progress->StepIt();

    struct Limit
    {
        int address;
        const char* format;
        QLineEdit* field;
    };
    const Limit limits[] = {{brennik::kTemUpper, "%.2f", m_InputHigh},
                            {brennik::kTemLower, "%.2f", m_InputLow},
                            {brennik::kOutHigh, "%.3f", m_OutputHigh},
                            {brennik::kOutLow, "%.3f", m_OutputLow}};
    bool converted = true;
    for (const Limit& limit : limits) {
        float value = 0;
        if (!comm->ReadFloat(limit.address, 32, &value) || !guard.Alive())
            return false;
        double shown = value;
        if (limit.field == m_InputHigh || limit.field == m_InputLow)
            converted = ConvertUnit(value, pvUnit, m_Unit, &shown) && converted;
        limit.field->setText(CFormat(limit.format, shown));
        m_Progress->StepIt();
    }
    if (converted)
        return true;
    // A range the figures cannot be compared with is not shown as if it could.
    m_InputHigh->clear();
    m_InputLow->clear();
    MessageBox(nullptr, LoadLangString(kMsgRangeUnitDiffers).arg(pvUnit, m_Unit), QStringLiteral("error"));
    return false;
}

bool CDebugOstraCalculatorDlg::ComputeAccuracy()
{
    if (!IsCreated())
        return false;
    struct Required
    {
        QLineEdit* field;
        int message;
        double value;
    };
    Required required[] = {{m_InputHigh, 3950, 0}, {m_InputLow, 3951, 0}, {m_OutputHigh, 3952, 0},
                           {m_OutputLow, 3953, 0}, {m_Standard, 3954, 0}, {m_Actual, 3955, 0},
                           {m_Coefficient, 3956, 0}, {m_Relative, 3957, 0}};
    // A required figure that is not a number is as good as missing.
    for (Required& r : required) {
        if (!FieldNumber(r.field, &r.value)) {
            ErrorBox(r.message);
            return false;
        }
    }
    // The absolute accuracy and the cold-junction error may be left empty (0), not garbled.
    double absolute = 0, cjc = 0;
    for (auto [field, value] : {std::pair{m_Absolute, &absolute}, std::pair{m_Cjc, &cjc}}) {
        if (field->text().trimmed().isEmpty())
            continue;
        if (!FieldNumber(field, value)) {
            FocusControl(field);
            ErrorBox(3182);
            return false;
        }
    }
    const double inHigh = required[0].value, inLow = required[1].value;
    const double outHigh = required[2].value, outLow = required[3].value;
    const double standard = required[4].value, actual = required[5].value;
    const double coefficient = required[6].value, relative = required[7].value;
    if (inHigh == inLow || outHigh == outLow) {
        ErrorBox(kMsgEqualLimits);
        return false;
    }

    const double span = inHigh - inLow;
    const double error = (actual - standard) / (outHigh - outLow) * span;
    // The larger of the absolute accuracy and the relative one over the span.
    const double limit = span > absolute / relative * 100.0 ? span * relative / 100.0 + cjc : absolute + cjc;
    const double threshold = limit > 0 ? limit * coefficient : -(limit * coefficient);
    const bool pass = std::fabs(error) <= threshold;
    m_Result->setText(QString::fromUtf8(pass ? "合格：" : "不合格：") + CFormat("%.3f", error * 100.0 / span)
                      + QStringLiteral("%/") + CFormat("%.3f", error) + m_Unit);
    return true;
}
