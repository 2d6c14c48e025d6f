#include "app/HeldValuesQuestion.h"

#include "comm/CommStrings.h"

#include <algorithm>
#include <bit>

namespace {

QString ShownValue(const WriteBack& value)
{
    if (value.kind == WriteBack::Kind::RegisterFloat)
        return QString::number(double(std::bit_cast<float>(value.value)), 'g', 7);
    if (value.kind == WriteBack::Kind::RegisterInt32)
        return QString::number(static_cast<std::int32_t>(value.value));
    return QString::number(value.value);
}

// One held value as the page that wrote it names it: the caption in the language of now and
// the text the item showed for it; the address and raw value where no item wrote it.
QString HeldItem(const WriteBack& value)
{
    const QString raw = QStringLiteral("%1 = %2").arg(value.address).arg(ShownValue(value));
    const QString caption = value.captionId > 0 ? CommString(value.captionId).trimmed() : QString();
    if (caption.isEmpty())
        return raw;
    return caption + QLatin1Char(' ') + (value.shown.isEmpty() ? QStringLiteral("(%1)").arg(raw) : value.shown);
}

QString HeldItems(const UnstoredChanges& unit)
{
    QStringList items;
    for (const WriteBack& value : unit.held)
        items << HeldItem(value);
    return items.join(QStringLiteral(", "));
}

MbAnswer AskWhose(const UnstoredChanges& unit, const StartQuestion& question, const QString& read)
{
    MbLabels labels;
    // A put-back never goes in another line's framing.
    if (unit.line == question.line)
        labels.buttons.push_back({kPutBackNow, CommString(IDS_WHOSE_PUT_BACK)});
    labels.buttons.push_back({kAnotherDevice, CommString(IDS_WHOSE_ANOTHER)});
    labels.buttons.push_back({kForgetThem, CommString(IDS_WHOSE_FORGET)});
    labels.buttons.push_back({kStartNothing, CommString(IDS_WHOSE_CANCEL)});
    labels.safe = kStartNothing;
    const QString text = CommString(IDS_WHOSE_HELD_VALUES).arg(question.port).arg(read, DebtLine(unit));
    return MessageBox(nullptr, text, QStringLiteral("Info"), labels, MbIcon::Question);
}

}  // namespace

QString DebtLine(const UnstoredChanges& unit)
{
    QStringList numbers;
    for (const std::int32_t n : unit.Numbers())
        numbers << QString::number(n);
    const QString number = unit.NumberKnown() ? numbers.join(QStringLiteral(" / ")) : CommString(IDS_NUMBER_UNKNOWN);
    return CommString(IDS_HELD_UNIT)
        .arg(unit.port)
        .arg(unit.model.isEmpty() ? unit.line : unit.model, number, HeldItems(unit));
}

QStringList HeldLines(const CHeldValues& held)
{
    QStringList lines;
    for (const UnstoredChanges& unit : held.AllDebts())
        lines << DebtLine(unit);
    return lines;
}

StartAnswer SettleHeldValuesAtStart(CHeldValues& held, const StartQuestion& q, bool* numberRead, std::int32_t* number)
{
    held.BeginStart();
    *numberRead = q.place.Known() && held.ReadUnitNumber(q.place, number);
    StartFacts facts;
    facts.line = q.line;
    facts.place = q.place;
    facts.read = !q.place.Known() ? StartFacts::Read::NoPlace
                 : *numberRead    ? StartFacts::Read::Number
                                  : StartFacts::Read::NoAnswer;
    facts.number = *numberRead ? *number : 0;
    facts.otherLinePasses = q.couldAnswer;
    const StartDecision decision = DecideStart(held.Debts(), facts);
    // The owing unit proven by its number: its values go back before anything is stored.
    for (const int id : decision.putBack)
        if (!held.PutBackDebt(id, q.port))
            return StartAnswer::Refused;
    QString read = !q.place.Known() ? CommString(IDS_WHOSE_LINE_HAS_NO_NUMBER)
                   : !*numberRead   ? CommString(IDS_WHOSE_NUMBER_UNANSWERED)
                                    : CommString(IDS_WHOSE_NUMBER_READ).arg(*number);
    if (*numberRead && !q.place.Identifies(*number))
        read += QStringLiteral(" ") + CommString(IDS_WHOSE_NUMBER_SHARED);
    // Held values no number settles, of a unit that could be the one answering: the
    // technician says whose they are, before anything is stored.
    for (const int id : decision.ask) {
        const auto& debts = held.Debts();
        const auto unit = std::find_if(debts.begin(), debts.end(), [id](const UnstoredChanges& u) { return u.id == id; });
        if (unit == debts.end())
            continue;
        const bool sameLine = unit->line == q.line;
        const MbAnswer answer = AskWhose(*unit, q, read);
        if (answer == kPutBackNow && sameLine) {
            if (!held.PutBackDebt(id, q.port))
                return StartAnswer::Refused;
        } else if (answer == kForgetThem) {
            held.ForgetDebt(id);
        } else if (answer != kAnotherDevice) {
            return StartAnswer::Cancelled;
        }
    }
    return StartAnswer::Go;
}
