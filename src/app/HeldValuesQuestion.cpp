#include "app/HeldValuesQuestion.h"

#include "comm/DeviceComm.h"
#include "comm/HeldValues.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

QString ShownValue(const WriteBack& value)
{
    if (value.kind == WriteBack::Kind::RegisterFloat)
        return QString::number(double(std::bit_cast<float>(value.value)), 'g', 7);
    if (value.kind == WriteBack::Kind::RegisterInt32)
        return QString::number(static_cast<std::int32_t>(value.value));
    return QString::number(value.value);
}

// A word of the unit's device number: the one number it makes with the unit's other word, as
// recorded before the operation wrote either (both are read before the first is written), or
// the unit's own.
bool NumberOfWord(const UnstoredChanges& unit, const WriteBack& value, std::int32_t* number)
{
    const UnitNumberPlace& place = unit.identity.place;
    bool high = false;
    std::uint32_t word = 0;
    if (!place.WordAt(value, &high, &word))
        return false;
    if (!place.TwoWords()) {
        *number = static_cast<std::int32_t>(word);
        return true;
    }
    WriteBack otherPlace;
    place.OtherWord(value, &otherPlace);
    const auto recorded = std::find_if(unit.record.begin(), unit.record.end(),
                                       [&](const WriteBack& w) { return w.SamePlace(otherPlace) && w.command == value.command; });
    std::int32_t other = 0;
    if (recorded != unit.record.end())
        other = place.WithWord(0, !high, recorded->value);
    else if (unit.NumberKnown())
        other = unit.identity.number;
    else
        return false;
    *number = place.WithWord(other, high, word);
    return true;
}

// One held value as the page that wrote it names it: the caption and a list's entry in the
// language of now, and the text the item shows for it (a number word: the number it makes);
// the address and raw value where no item wrote it.
QString HeldItem(const UnstoredChanges& unit, const WriteBack& value)
{
    const QString raw = QStringLiteral("%1 = %2").arg(value.address).arg(ShownValue(value));
    const QString caption = value.captionId > 0 ? LoadLangString(value.captionId).trimmed() : QString();
    if (caption.isEmpty())
        return raw;
    // A number word by the number the unit's own words make, which knows what a put-back in
    // doubt left; the item's text was made from the record as it stood when the item wrote.
    std::int32_t number = 0;
    if (NumberOfWord(unit, value, &number))
        return caption + QLatin1Char(' ') + QString::number(number);
    const QString shown = value.shownId > 0 ? LoadLangString(value.shownId).trimmed() : value.shown;
    return caption + QLatin1Char(' ') + (shown.isEmpty() ? QStringLiteral("(%1)").arg(raw) : shown);
}

QString PageName(const WriteBack& value)
{
    return LanguageIsEnglish() && !value.pageEng.isEmpty() ? value.pageEng : value.page;
}

QString HeldItems(const UnstoredChanges& unit)
{
    QStringList items;
    std::vector<std::pair<QString, QString>> listed;  // text, page
    for (const WriteBack& value : unit.held) {
        QString item = HeldItem(unit, value);
        // One item's places (a number's two words) name it once.
        const std::pair<QString, QString> key{item, value.page};
        if (std::find(listed.begin(), listed.end(), key) != listed.end())
            continue;
        listed.push_back(key);
        // Items of other pages that share its caption: told apart by their page.
        const bool shared = value.captionId > 0 && std::any_of(unit.held.begin(), unit.held.end(), [&](const WriteBack& w) {
                                return w.captionId == value.captionId && w.page != value.page;
                            });
        if (shared && !PageName(value).isEmpty())
            item += QStringLiteral(" (%1)").arg(PageName(value));
        items << item;
    }
    return items.join(QStringLiteral(", "));
}

MbAnswer AskWhose(const UnstoredChanges& unit, const StartQuestion& question, const QString& read)
{
    MbLabels labels;
    // A put-back never goes in another line's framing.
    if (unit.identity.line == question.line)
        labels.buttons.push_back({kPutBackNow, LoadLangString(IDS_WHOSE_PUT_BACK)});
    labels.buttons.push_back({kAnotherDevice, LoadLangString(IDS_WHOSE_ANOTHER)});
    labels.buttons.push_back({kForgetThem, LoadLangString(IDS_WHOSE_FORGET)});
    labels.buttons.push_back({kStartNothing, LoadLangString(IDS_WHOSE_CANCEL)});
    labels.safe = kStartNothing;
    const QString text = DebtText(unit, DebtSaid::StartBox, {question.port, read, {}});
    return MessageBox(nullptr, text, QStringLiteral("Info"), labels, MbIcon::Question);
}

// What a number read at a place gave, as the boxes say it.
QString NumberReadText(const UnitNumberPlace& place, bool read, std::int32_t number)
{
    QString text = !place.Known() ? LoadLangString(IDS_WHOSE_LINE_HAS_NO_NUMBER)
                   : !read        ? LoadLangString(IDS_WHOSE_NUMBER_UNANSWERED)
                                  : LoadLangString(IDS_WHOSE_NUMBER_READ).arg(number);
    if (read && place.Known() && !place.Identifies(number))
        text += QStringLiteral(" ") + LoadLangString(IDS_WHOSE_NUMBER_SHARED);
    return text;
}

}  // namespace

QString DebtLine(const UnstoredChanges& unit)
{
    QStringList numbers;
    for (const std::int32_t n : unit.Numbers())
        numbers << QString::number(n);
    const QString number = unit.NumberKnown() ? numbers.join(QStringLiteral(" / ")) : LoadLangString(IDS_NUMBER_UNKNOWN);
    // The model by its name in the language of now.
    const UnitIdentity& who = unit.identity;
    const QString model = LanguageIsEnglish() && !who.modelEng.isEmpty() ? who.modelEng : who.model;
    return LoadLangString(IDS_HELD_UNIT).arg(unit.port).arg(model.isEmpty() ? who.line : model, number, HeldItems(unit));
}

QStringList HeldLines(const CHeldValues& held)
{
    QStringList lines;
    for (const UnstoredChanges& unit : held.AllDebts())
        lines << DebtLine(unit);
    return lines;
}

namespace {

// The number the device carries after a unit's values went back: the number read with the
// number words that went back in it, or read again when none was read.
void NumberAfterPutBack(CHeldValues& held, const UnstoredChanges& unit, const StartQuestion& q, bool* numberRead,
                        std::int32_t* number)
{
    const CarriedNumber carried = NumberAfterWords(q.place, *numberRead, *number, unit.held);
    if (!carried.anyWord)
        return;
    if (*numberRead) {
        *number = carried.number;
        return;
    }
    *numberRead = held.ReadUnitNumber(q.place, number);
}

}  // namespace

QString DebtText(const UnstoredChanges& debt, DebtSaid said, const DebtTextFacts& facts)
{
    // Whether switching the unit off and on undoes what it owes decides every text but the line.
    const bool stored = debt.MayHaveStored();
    switch (said) {
    case DebtSaid::Refusal:
        return LoadLangString(debt.MeasuringTypeOwed() ? IDS_MEASURING_TYPE_STORED
                          : stored                 ? IDS_MAY_HAVE_STORED_REFUSAL
                                                   : IDS_UNSTORED_CHANGES);
    case DebtSaid::RefusedStart:
    case DebtSaid::ClosingHeader:
        return LoadLangString(stored ? IDS_STORED_HELD_GO_BACK : IDS_SWITCH_OFF_AND_ON);
    case DebtSaid::Line:
        return DebtLine(debt);
    case DebtSaid::StartBox:
        return LoadLangString(stored ? IDS_WHOSE_HELD_STORED : IDS_WHOSE_HELD_VALUES).arg(facts.port).arg(facts.read, DebtLine(debt));
    case DebtSaid::ClosingBox:
        return LoadLangString(stored ? IDS_CLOSING_HELD_STORED : IDS_CLOSING_HELD_VALUES).arg(facts.port).arg(facts.read, DebtLine(debt));
    case DebtSaid::Failure:
        switch (facts.outcome) {
        case PutBackOutcome::AllBack:
            return {};
        case PutBackOutcome::Mixed:
            return LoadLangString(IDS_MIXED_VALUES);
        case PutBackOutcome::StoredBeforeStoreAgain:
            return LoadLangString(IDS_STORED_BEFORE_STORE_AGAIN);
        case PutBackOutcome::MeasuringTypeStored:
            return LoadLangString(IDS_MEASURING_TYPE_STORED);
        case PutBackOutcome::StoreMayHaveKept:
            return LoadLangString(IDS_STORE_MAY_HAVE_KEPT);
        case PutBackOutcome::NotBack:
            return LoadLangString(IDS_PUT_BACK_FAILED);
        }
        break;
    }
    return {};
}

QStringList ClosingLines(const CHeldValues& held)
{
    // Each kind's header once, at its first unit, with every unit of that kind after it.
    const std::vector<UnstoredChanges> debts = held.AllDebts();
    QStringList lines;
    if (debts.empty())
        return lines;
    for (const bool stored : {debts.front().MayHaveStored(), !debts.front().MayHaveStored()}) {
        bool header = false;
        for (const UnstoredChanges& unit : debts) {
            if (unit.MayHaveStored() != stored)
                continue;
            if (!std::exchange(header, true))
                lines << DebtText(unit, DebtSaid::ClosingHeader);
            lines << DebtText(unit, DebtSaid::Line);
        }
    }
    return lines;
}

StartOutcome SettleHeldValuesAtStart(CHeldValues& held, const StartQuestion& q, bool* numberRead, std::int32_t* number)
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
    held.StartRead(q.port, q.line, q.place, *numberRead, *number);
    // Held values of a unit that could be the one answering: the technician says whose they
    // are, one unit a box, before anything is stored; a number never says it alone. Each box
    // asks anew whether its unit may be there: once a unit was named the device here, no other is.
    for (const int id : decision.ask) {
        const auto& debts = held.Debts();
        const auto found = std::find_if(debts.begin(), debts.end(), [id](const UnstoredChanges& u) { return u.id == id; });
        if (found == debts.end() || !held.MayBeOn(*found, q.port))
            continue;
        const UnstoredChanges unit = *found;
        const bool sameLine = unit.identity.line == q.line;
        // Built now: what the number read gave as the device carries it at this moment.
        const MbAnswer answer = AskWhose(unit, q, NumberReadText(q.place, *numberRead, *number));
        if (answer == kPutBackNow && sameLine) {
            // The device here is that unit for this start, whether or not its values go in.
            held.Answered(id, true);
            if (!held.PutBackDebt(id, q.port)) {
                const auto& owing = held.Debts();
                const auto refused = std::find_if(owing.begin(), owing.end(), [id](const UnstoredChanges& u) { return u.id == id; });
                return {StartAnswer::Refused, refused != owing.end() ? *refused : unit};
            }
            // The device is known by the number it carries now.
            NumberAfterPutBack(held, unit, q, numberRead, number);
            held.StartRead(q.port, q.line, q.place, *numberRead, *number);
            continue;
        }
        if (answer == kForgetThem) {
            held.ForgetDebt(id);
        } else if (answer == kAnotherDevice) {
            held.Answered(id, false);
        } else {
            return {StartAnswer::Cancelled, {}};
        }
    }
    return {StartAnswer::Go, {}};
}

void SettleHeldValuesAtClosing(CHeldValues& held, QWidget* owner, bool signalEnd)
{
    if (!held.HoldsAny())
        return;
    const PageOperation op;
    if (op && held.Holds()) {
        // Only the session's port: what answers there may not be the unit the session started.
        const PortDevice device = held.Device();
        std::int32_t number = 0;
        const bool read = held.ReadUnitNumber(device.identity.place, &number);
        const UnstoredChanges unit = held.Unstored();
        const int port = DeviceChannel()->PortNumber();
        WhoIsWhere now;
        now.port = port;
        now.place = device.identity.place;
        now.read = read;
        now.number = number;
        if (MayBeOn(unit, port, now)) {
            const QString text = DebtText(unit, DebtSaid::ClosingBox, {port, NumberReadText(device.identity.place, read, number), {}});
            // Nobody may be there to say which device is on the port: a signal end asks no one
            // and puts nothing back, whoever would have answered.
            if (signalEnd) {
                SayOnStandardError(text, QStringLiteral("Info"));
            } else {
                MbLabels labels;
                labels.buttons.push_back({kPutBackNow, LoadLangString(IDS_WHOSE_PUT_BACK)});
                labels.buttons.push_back({kKeepThem, LoadLangString(IDS_CLOSING_KEEP)});
                // What a store may have kept does not go by switching the unit off and on.
                if (!unit.MayHaveStored())
                    labels.buttons.push_back({kForgetThem, LoadLangString(IDS_WHOSE_FORGET)});
                labels.safe = kKeepThem;
                const MbAnswer answer = MessageBox(owner, text, QStringLiteral("Info"), labels, MbIcon::Question);
                if (answer == kPutBackNow)
                    held.Retry();
                else if (answer == kForgetThem && !unit.MayHaveStored())
                    held.ForgetStarted();
            }
        }
    }
    if (!held.HoldsAny())
        return;
    // Kept in memory only: each unit that still holds some is named, with what it owes.
    const QString lines = ClosingLines(held).join(QStringLiteral("\n"));
    if (signalEnd)
        SayOnStandardError(lines, QStringLiteral("error"));
    else
        MessageBox(owner, lines, QStringLiteral("error"));
}

void TellHeldValues(const HeldReport& report)
{
    if (report.kind == HeldReport::Kind::Refused) {
        MessageBox(nullptr, DebtText(report.debt, DebtSaid::Refusal), QStringLiteral("error"), MbButtons::Ok, MbIcon::None);
        return;
    }
    // The note of the step that failed first, then what the put-back left: one box.
    DebtTextFacts facts;
    facts.outcome = report.outcome;
    const QString failure = DebtText(report.debt, DebtSaid::Failure, facts);
    const QString& note = report.note;
    if (note.isEmpty() && failure.isEmpty())
        return;
    const QString shown = note.isEmpty() ? failure : failure.isEmpty() ? note : note + QStringLiteral("\n") + failure;
    MessageBox(nullptr, shown, failure.isEmpty() ? report.noteCaption : QStringLiteral("error"), MbButtons::Ok, MbIcon::None);
}

QString PhraseHeldStatus(HeldStatus status)
{
    switch (status) {
    case HeldStatus::UploadShowsUnstored:
        return LoadLangString(IDS_UPLOAD_SHOWS_UNSTORED);
    case HeldStatus::DiscardedKeptStored:
        return LoadLangString(IDS_DISCARDED_KEPT_STORED);
    }
    return {};
}

void InstallHeldValueTexts()
{
    DeviceHeldValues().SetTeller(TellHeldValues);
    SetHeldStatusPhrasing(PhraseHeldStatus);
}
