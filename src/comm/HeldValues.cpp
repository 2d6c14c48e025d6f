#include "comm/HeldValues.h"

#include "comm/DeviceComm.h"

#include <algorithm>
#include <optional>

namespace {

bool IsValueWrite(const WriteBack& w)
{
    switch (w.kind) {
    case WriteBack::Kind::RegularU16:
        return w.command == 1;
    case WriteBack::Kind::RegisterU8:
        return w.command == 11;
    case WriteBack::Kind::RegisterU16:
        return w.command == 21 || w.command == 1;  // 1: Yelvan's word write
    case WriteBack::Kind::RegisterInt32:
    case WriteBack::Kind::RegisterFloat:
        return w.command == 31;
    case WriteBack::Kind::ModbusU16:
        return w.command == 6;
    }
    return false;
}

template <class List>
auto FindPlace(List& list, const WriteBack& place)
{
    return std::find_if(list.begin(), list.end(), [&](const WriteBack& w) { return w.SamePlace(place); });
}

}  // namespace

bool CHeldValues::Write(const WriteBack& place, const std::function<bool()>& write)
{
    if (m_PutBackDue && !m_Comm.Quiet() && !m_Comm.Busy())
        PutBackFirst();
    if (m_RecordPaused && m_StoreCodes && !m_Comm.Busy() && IsValueWrite(place)) {
        m_CodesSent.push_back(place);
        return write();
    }
    if (m_Operations == 0 || m_RecordPaused || m_Comm.Busy() || !IsValueWrite(place))
        return write();
    // The operation's put-back left a value held: nothing it writes could be stored.
    if (m_HeldRemains && !m_Unstored.held.empty() && !m_Comm.Quiet()) {
        TellRefusal();
        return false;
    }
    std::vector<WriteBack>& record = m_Unstored.record;
    if (const auto r = FindPlace(record, place); r == record.end()) {
        std::vector<WriteBack> old{place};
        if (!m_Comm.ReadValue(&old.front()))
            return false;
        // A number word held alone is named by the one number it makes with the other word as
        // the device held it, which this operation may not get to write: read it now.
        WriteBack other;
        if (Device().identity.place.OtherWord(place, &other) && FindPlace(record, other) == record.end()) {
            if (!m_Comm.ReadValue(&other))
                return false;
            old.push_back(other);
        }
        for (const WriteBack& value : old) {
            record.push_back(value);
            if (m_Naming)
                m_Naming->NameAll(record, value);
        }
    } else if (m_Naming && r->captionId == 0) {
        m_Naming->NameAll(record, *r);
    }
    // Changed once sent, whether the reply comes or not; the entry keeps the value sent last.
    const auto changed = FindPlace(m_Changed, place);
    if (changed == m_Changed.end())
        m_Changed.push_back(place);
    else
        changed->value = place.value;
    if (!write())
        return false;
    if (Device().storesEachWrite)
        ++m_OwnStores;
    RecordEvent confirmed;
    confirmed.kind = RecordEvent::Kind::WriteConfirmed;
    confirmed.place = place;
    RecordDecision decided = DecideRecord(std::move(m_Unstored), confirmed);
    m_Unstored = std::move(decided.debt);
    m_Replaced.insert(m_Replaced.end(), decided.replaced.begin(), decided.replaced.end());
    return true;
}

CHeldValues::CHeldValues(CDeviceComm& channel, std::function<PortDevice()> unstarted)
    : m_Comm(channel), m_Unstarted(std::move(unstarted))
{
    m_Comm.SetJournal(this);
}

CHeldValues::~CHeldValues()
{
    m_Comm.SetJournal(nullptr);
}

CHeldValues::ChangeRecord::ChangeRecord(CHeldValues& held)
    : m_Held(held), m_Mark(m_Held.m_ChangedBase + m_Held.m_Changed.size())
{
    ++m_Held.m_Operations;
}

CHeldValues::ChangeRecord::~ChangeRecord()
{
    if (m_Keep)
        --m_Held.m_Keeping;
    if (--m_Held.m_Operations > 0)
        return;
    m_Held.m_ChangedBase += m_Held.m_Changed.size();
    m_Held.m_Changed.clear();
    m_Held.m_UnconfirmedStores.clear();
    m_Held.m_CodesSent.clear();
    m_Held.m_KeptStore.clear();
    m_Held.m_Replaced.clear();
    m_Held.TellEnded();
    RecordEvent ended;
    ended.kind = RecordEvent::Kind::OperationsEnded;
    ended.lineStores = m_Held.LineStores();
    m_Held.m_Unstored = DecideRecord(std::move(m_Held.m_Unstored), ended).debt;
}

bool CHeldValues::ChangeRecord::PutBack()
{
    if (m_Ended)
        return true;
    m_Ended = true;
    return PutBackSince(true);
}

void CHeldValues::ChangeRecord::KeepAcrossStores(bool measuringType)
{
    if (!m_Keep)
        ++m_Held.m_Keeping;
    m_Keep = true;
    m_MeasuringType = m_MeasuringType || measuringType;
}

void CHeldValues::ChangeRecord::StopKeeping()
{
    if (m_Keep)
        --m_Held.m_Keeping;
    m_Keep = false;
}

bool CHeldValues::ChangeRecord::ReadFirst(WriteBack* place)
{
    CHeldValues& c = m_Held;
    if (!c.m_Comm.ReadValue(place))
        return false;
    std::vector<WriteBack>& record = c.m_Unstored.record;
    if (FindPlace(record, *place) == record.end()) {
        record.push_back(*place);
        if (c.m_Naming)
            c.m_Naming->NameAll(record, *place);
    }
    if (FindPlace(c.m_Changed, *place) == c.m_Changed.end())
        c.m_Changed.push_back(*place);
    if (const auto r = FindPlace(m_Read, *place); r == m_Read.end())
        m_Read.push_back(*place);
    else
        r->value = place->value;
    return true;
}

bool CHeldValues::ChangeRecord::Restore()
{
    const bool all = PutBackSince(false);
    StopKeeping();
    return all;
}

bool CHeldValues::ChangeRecord::PutBackSince(bool failure)
{
    CHeldValues& c = m_Held;
    const std::size_t from = m_Mark > c.m_ChangedBase ? m_Mark - c.m_ChangedBase : 0;
    if (from >= c.m_Changed.size() && (!failure || c.m_UnconfirmedStores.empty()))
        return true;
    // The number words this operation wrote, before the changes are forgotten.
    std::vector<NumberWordWritten> numberWords = c.NumberWordsSince(from);
    std::vector<WriteBack> values;
    for (std::size_t i = from; i < c.m_Changed.size(); ++i) {
        // What this operation read there before it wrote, else the value before the first write.
        const auto read = FindPlace(m_Read, c.m_Changed[i]);
        const auto r = FindPlace(c.m_Unstored.record, c.m_Changed[i]);
        if (r != c.m_Unstored.record.end())
            values.push_back(*r);
        if (read != m_Read.end() && r != c.m_Unstored.record.end() && values.back().value != read->value) {
            values.back().value = read->value;
            values.back().shown.clear();
            values.back().shownId = 0;
        }
    }
    // A store sent and not confirmed may have kept every value written before it.
    const std::size_t storeAt = c.m_LastUnconfirmedStoreAt > c.m_ChangedBase ? c.m_LastUnconfirmedStoreAt - c.m_ChangedBase : 0;
    std::vector<WriteBack> beforeStore;
    if (failure && !c.m_UnconfirmedStores.empty()) {
        for (std::size_t i = from; i < std::min(storeAt, c.m_Changed.size()); ++i) {
            const auto r = FindPlace(c.m_Unstored.record, c.m_Changed[i]);
            if (r != c.m_Unstored.record.end())
                beforeStore.push_back(*r);
        }
    }
    c.m_Changed.resize(std::min(from, c.m_Changed.size()));
    // A measurement's own store that went unconfirmed may have kept its measuring input type,
    // failure or not.
    const std::vector<std::vector<WriteBack>> stores = failure || m_MeasuringType
                                                           ? std::exchange(c.m_UnconfirmedStores, {})
                                                           : std::vector<std::vector<WriteBack>>{};
    PutBackFacts facts;
    facts.measuringType = m_MeasuringType;
    facts.lineStores = c.LineStores();
    facts.storeMayHaveGoneIn = !stores.empty();
    facts.beforeStore = std::move(beforeStore);
    facts.numberWords = std::move(numberWords);
    facts.device = c.Device().identity;
    facts.port = c.m_Comm.PortNumber();
    // What a store may have kept goes back with a store: the one that may have gone in, or the
    // one that kept a measuring input type.
    facts.storeAgain = !stores.empty()                         ? stores.back()
                       : m_MeasuringType && !values.empty() ? c.m_KeptStore
                                                             : std::vector<WriteBack>{};

    const UnrecordedWrites unrecorded(c);
    std::optional<CDeviceComm::QuietPrimitives> quiet(std::in_place, c.m_Comm);
    const UnitIdentity& unit = c.Owing();
    std::optional<CDeviceComm::UnitFraming> framed(std::in_place, c.m_Comm, unit.framing, unit.codeStart,
                                                   unit.codeEnd, unit.pauseMs);
    // A port closed on purpose (the window going) is not opened again to put values back.
    facts.stopped = c.m_Comm.Stopped();
    // A failure unwinds, last change first; a measurement's switch goes back in its own order.
    if (failure)
        std::reverse(values.begin(), values.end());
    for (const WriteBack& value : values) {
        std::vector<WriteBack>& held = c.m_Unstored.held;
        if (!facts.stopped && c.WriteBackValue(value)) {
            const auto h = FindPlace(held, value);
            if (h != held.end())
                held.erase(h);
        } else {
            facts.notBack.push_back(value);
        }
    }
    facts.values = std::move(values);
    // The store goes again only after every value went back: sent before, it would keep a mix.
    // A measurement's is its put-back's last step, so that a store lost there is owed too.
    facts.storeConfirmed = !facts.storeAgain.empty() && !facts.stopped && facts.notBack.empty() &&
                           c.SendStore(facts.storeAgain);
    m_StoredBack = facts.storeConfirmed;
    c.m_UnconfirmedStores.clear();
    c.m_CodesSent.clear();
    framed.reset();
    quiet.reset();
    PutBackDecision decided = DecidePutBack(std::move(c.m_Unstored), facts);
    c.m_Unstored = std::move(decided.debt);
    if (decided.outcome == PutBackOutcome::AllBack) {
        RecordEvent back;
        back.kind = RecordEvent::Kind::PutBackConfirmed;
        back.putBack = facts.values;
        back.changedBefore = c.m_Changed;
        back.numberPlace = c.Device().identity.place;
        c.m_Unstored = DecideRecord(std::move(c.m_Unstored), back).debt;
        c.TellEnded();
        return true;
    }
    if (c.m_Comm.Stopped()) {
        c.m_NoteText.clear();
        return false;
    }
    // The application phrases it from the debt and this outcome.
    c.TellEnded(decided.outcome);
    return false;
}

bool CHeldValues::SendStore(const std::vector<WriteBack>& store)
{
    // Unrecorded and not preceded by another put-back: it is the put-back's own last step.
    const bool was = std::exchange(m_SendingStore, true);
    bool confirmed = true;
    for (const WriteBack& request : store) {
        if (!m_Comm.WriteValue(request)) {
            confirmed = false;
            break;
        }
    }
    m_SendingStore = was;
    return confirmed;
}

bool CHeldValues::RetryHeld()
{
    // In the order they were held; the first that fails again ends the try.
    m_PutBackDue = false;
    const UnrecordedWrites unrecorded(*this);
    const CDeviceComm::QuietPrimitives quiet(m_Comm);
    const UnitIdentity& unit = Owing();
    const CDeviceComm::UnitFraming framed(m_Comm, unit.framing, unit.codeStart, unit.codeEnd, unit.pauseMs);
    RetryFacts facts;
    facts.all = true;
    for (const WriteBack& value : m_Unstored.held) {
        // Written by the running operation and not confirmed: its value there is unknown.
        if (FindPlace(m_Changed, value) != m_Changed.end()) {
            facts.all = false;
            continue;
        }
        if (!WriteBackValue(value)) {
            facts.all = false;
            break;
        }
        facts.back.push_back(value);
    }
    facts.storeConfirmed = m_Unstored.MayHaveStored() && facts.all && SendStore(m_Unstored.storeAgain);
    m_Unstored = DecideRetry(std::move(m_Unstored), facts);
    return m_Unstored.held.empty();
}

const UnitIdentity& CHeldValues::Owing() const
{
    return m_Unstored.identity.line.isEmpty() && m_DeviceSet ? m_Device.identity : m_Unstored.identity;
}

bool CHeldValues::Retry()
{
    return m_Unstored.held.empty() || RetryHeld();
}

UnstoredChanges CHeldValues::TakeAll()
{
    m_Units.clear();
    return std::exchange(m_Unstored, UnstoredChanges{});
}

void CHeldValues::SetPortDevice(PortDevice device)
{
    m_Before = {};
    m_Who = {};
    device.identity.numberKnown = device.identity.numberKnown && device.identity.place.Known();
    m_Device = std::move(device);
    m_DeviceSet = true;
}

PortDevice CHeldValues::Device() const
{
    return m_DeviceSet || !m_Unstarted ? m_Device : m_Unstarted();
}

bool CHeldValues::ReadUnitNumber(UnitNumberPlace place, std::int32_t* number)
{
    if (!place.Known())
        return false;
    const CDeviceComm::QuietPrimitives quiet(m_Comm);
    bool read = false;
    std::uint32_t bits = 0;
    switch (place.kind) {
    case UnitNumberPlace::Kind::RegularWords: {
        int low = 0, high = 0;
        read = m_Comm.RegularReadU16(place.low, place.readCommand, &low) &&
               m_Comm.RegularReadU16(place.high, place.readCommand, &high);
        bits = static_cast<std::uint32_t>(place.Compose(std::uint32_t(low), std::uint32_t(high)));
        break;
    }
    case UnitNumberPlace::Kind::RegularWord: {
        int word = 0;
        read = m_Comm.RegularReadU16(place.low, place.readCommand, &word);
        bits = std::uint32_t(word & 0xFFFF);
        break;
    }
    case UnitNumberPlace::Kind::RegisterWords: {
        std::uint16_t low = 0, high = 0;
        read = m_Comm.ReadU16(place.low, place.readCommand, &low) && m_Comm.ReadU16(place.high, place.readCommand, &high);
        bits = static_cast<std::uint32_t>(place.Compose(low, high));
        break;
    }
    case UnitNumberPlace::Kind::RegisterInt32: {
        int value = 0;
        read = m_Comm.ReadInt32(place.low, place.readCommand, &value);
        bits = static_cast<std::uint32_t>(value);
        break;
    }
    case UnitNumberPlace::Kind::None:
        break;
    }
    if (read && number)
        *number = static_cast<std::int32_t>(bits);
    return read;
}

namespace {

// Each word of the number written since `from`, in order; `visit(high, word, index)`.
template <typename Visit>
void ForEachNumberWord(const UnitNumberPlace& place, const std::vector<WriteBack>& changed, std::size_t from,
                       Visit visit)
{
    for (std::size_t i = from; i < changed.size(); ++i) {
        bool high = false;
        std::uint32_t word = 0;
        if (place.WordAt(changed[i], &high, &word))
            visit(high, word, i);
    }
}

}  // namespace

std::vector<NumberWordWritten> CHeldValues::NumberWordsSince(std::size_t from) const
{
    std::vector<NumberWordWritten> written;
    if (!m_Device.identity.place.Known())
        return written;
    ForEachNumberWord(m_Device.identity.place, m_Changed, from, [&](bool high, std::uint32_t, std::size_t i) {
        const bool storeAfter = !m_UnconfirmedStores.empty() && m_ChangedBase + i < m_LastUnconfirmedStoreAt;
        written.push_back({high, m_Changed[i], storeAfter});
    });
    return written;
}

void CHeldValues::BeginOperation()
{
    m_PutBackDue = true;
    m_HeldRemains = false;
    m_RefusalShown = false;
}

void CHeldValues::EndOperation()
{
    m_PutBackDue = false;
    m_HeldRemains = false;
    m_RefusalShown = false;
}

bool CHeldValues::PutBackFirst()
{
    if (m_PutBackDue) {
        m_PutBackDue = false;
        if (!m_Unstored.held.empty() && !m_Comm.Busy())
            RetryHeld();
        m_HeldRemains = !m_Unstored.held.empty();
    }
    return m_Unstored.held.empty();
}

bool CHeldValues::MayStore()
{
    if (PutBackFirst())
        return true;
    TellRefusal();
    return false;
}

void CHeldValues::TellRefusal()
{
    if (m_Comm.Stopped() || m_Comm.Quiet() || m_RefusalShown)
        return;
    // One refusal for the operation: its later writes and stores stop without another box.
    m_RefusalShown = m_HeldRemains;
    HeldReport report;
    report.kind = HeldReport::Kind::Refused;
    report.debt = m_Unstored;
    Tell(report);
}

void CHeldValues::TellAfterPutBack(const QString& text, const QString& caption)
{
    m_NoteText = m_NoteText.isEmpty() ? text : m_NoteText + QStringLiteral("\n") + text;
    m_NoteCaption = caption;
    if (m_Operations == 0)
        TellEnded();
}

void CHeldValues::TellEnded(PutBackOutcome outcome)
{
    // The note of the step that failed first, then what the put-back left: one report.
    HeldReport report;
    report.kind = HeldReport::Kind::Ended;
    report.note = std::exchange(m_NoteText, QString());
    report.noteCaption = std::exchange(m_NoteCaption, QString());
    if (report.note.isEmpty() && outcome == PutBackOutcome::AllBack)
        return;
    report.outcome = outcome;
    report.debt = m_Unstored;
    Tell(report);
}


void CHeldValues::StoreSentDuringStart(const std::vector<WriteBack>& sent)
{
    if (m_Who.port != 0)
        m_Units = DecideStoreOnPort(std::move(m_Units), m_Who, m_Comm.PortNumber(), sent);
}

void CHeldValues::AfterStore(bool store, const std::vector<WriteBack>& sent)
{
    if (store)
        StoreSentDuringStart(sent);
    m_UnconfirmedStores.clear();
    ++(store ? m_Commits : m_Discards);
    if (store && !m_SendingStore)
        ++m_OwnStores;
    // The unit number a confirmed store keeps is the device's own now.
    const CarriedNumber number = NumberAfterWords(m_Device.identity.place, m_Device.identity.numberKnown,
                                                  m_Device.identity.number, m_Changed);
    if (store && number.known) {
        m_Device.identity.number = number.number;
        m_Device.identity.numberKnown = true;
    }
    RecordEvent confirmed;
    confirmed.kind = store ? RecordEvent::Kind::StoreConfirmed : RecordEvent::Kind::DiscardConfirmed;
    confirmed.measurementKeeps = m_Keeping > 0;
    confirmed.replaced = m_Replaced;
    m_Unstored = DecideRecord(std::move(m_Unstored), confirmed).debt;
    // The store that kept a measurement's switched mode goes again if its put-back fails.
    if (store && m_Keeping > 0) {
        m_KeptStore = sent;
        return;
    }
    m_Replaced.clear();
    m_ChangedBase += m_Changed.size();
    m_Changed.clear();
}


bool CHeldValues::WriteBackValue(const WriteBack& value)
{
    if (m_Comm.WriteValue(value))
        return true;
    // A write the device refused never changed it: reading the old value back confirms it.
    WriteBack now = value;
    return m_Comm.ReadValue(&now) && now.value == value.value;
}


// ---- The channel's questions ----

void CHeldValues::BeforeRequest()
{
    if (m_PutBackDue && !m_Comm.Quiet())
        PutBackFirst();
}

bool CHeldValues::BeforeStore()
{
    if (m_Unstored.held.empty())
        return true;
    if (RetryHeld())
        return true;
    TellRefusal();
    return false;
}

void CHeldValues::StoreUnconfirmed(std::vector<WriteBack> sent, bool store)
{
    // The device may have carried it out: sent once more after a failed operation's put-back.
    // A discard stores nothing; a held store sent again stays with its debt.
    if (store)
        StoreSentDuringStart(sent);
    if (store && m_Operations > 0 && !m_SendingStore) {
        m_UnconfirmedStores.push_back(std::move(sent));
        m_LastUnconfirmedStoreAt = m_ChangedBase + m_Changed.size();
    }
}

void CHeldValues::PortChanged(int, int)
{
    SaveStarted();
    Park();
    m_Device = {};
    m_DeviceSet = false;
}

CHeldValues::ItemNaming::ItemNaming(CHeldValues& held, int captionId, ShownText shown, QString page, QString pageEng)
    : m_Held(held), m_Outer(m_Held.m_Naming), m_CaptionId(captionId), m_Shown(std::move(shown)), m_Page(std::move(page)),
      m_PageEng(std::move(pageEng))
{
    m_Held.m_Naming = this;
}

CHeldValues::ItemNaming::~ItemNaming()
{
    m_Held.m_Naming = m_Outer;
}

void CHeldValues::ItemNaming::NameAll(std::vector<WriteBack>& record, const WriteBack& added) const
{
    if (m_CaptionId <= 0)
        return;
    if (FindPlace(m_Named, added) == m_Named.end())
        m_Named.push_back(added);
    for (WriteBack& value : record)
        if (FindPlace(m_Named, value) != m_Named.end())
            Name(&value, record);
}

void CHeldValues::ItemNaming::Name(WriteBack* value, const std::vector<WriteBack>& record) const
{
    value->captionId = m_CaptionId;
    value->shown.clear();
    value->shownId = 0;
    value->page = m_Page;
    value->pageEng = m_PageEng;
    if (m_Shown)
        m_Shown(value, record);
}

// ---- Units and the start ----

void CHeldValues::Park()
{
    UnstoredChanges unit = std::exchange(m_Unstored, UnstoredChanges{});
    if (unit.held.empty())
        return;
    if (unit.port == 0)
        unit.port = m_Comm.PortNumber();
    if (unit.id == 0)
        unit.id = m_NextId++;
    // Never merged with another: two units known by the same number are asked about apart.
    m_Units.push_back(std::move(unit));
}

bool CHeldValues::PutBackNow(UnstoredChanges unit, int port)
{
    m_Unstored = std::move(unit);
    if (RetryHeld()) {
        m_Unstored = UnstoredChanges{};
        return true;
    }
    m_Unstored.port = port;
    Park();
    return false;
}

std::vector<UnstoredChanges> CHeldValues::AllDebts() const
{
    std::vector<UnstoredChanges> debts;
    if (!m_Unstored.held.empty()) {
        debts.push_back(m_Unstored);
        if (debts.back().port == 0)
            debts.back().port = m_Comm.PortNumber();
    }
    debts.insert(debts.end(), m_Units.begin(), m_Units.end());
    return debts;
}

void CHeldValues::BeginStart()
{
    SaveStarted();
    Park();
    m_Device = {};
    m_DeviceSet = false;
    m_Who = {};
}

void CHeldValues::StartRead(int port, const QString& line, UnitNumberPlace place, bool read, std::int32_t number)
{
    m_Who.port = port;
    m_Who.line = line;
    m_Who.place = place;
    m_Who.read = read && place.Known();
    m_Who.number = number;
}

void CHeldValues::Answered(int id, bool here)
{
    m_Who.answers.push_back({id, m_Who.port, here});
}

bool CHeldValues::PutBackDebt(int id, int port)
{
    const auto unit = std::find_if(m_Units.begin(), m_Units.end(), [id](const UnstoredChanges& u) { return u.id == id; });
    if (unit == m_Units.end())
        return true;
    UnstoredChanges owed = std::move(*unit);
    m_Units.erase(unit);
    return PutBackNow(std::move(owed), port);
}

void CHeldValues::ForgetDebt(int id)
{
    std::erase_if(m_Units, [id](const UnstoredChanges& u) { return u.id == id; });
}

void CHeldValues::SaveStarted()
{
    if (m_Before.saved || m_Device.identity.line.isEmpty())
        return;
    if (!m_Unstored.held.empty() && m_Unstored.id == 0)
        m_Unstored.id = m_NextId++;
    m_Before = {true, m_Unstored.held.empty() ? 0 : m_Unstored.id, m_Device};
}

void CHeldValues::ResumeStarted(int sessionPort)
{
    if (!m_Before.saved)
        return;
    Park();
    m_Device = m_Before.device;
    m_DeviceSet = true;
    // What the start read on the session's port at its line's place is what the device there
    // carries now; read elsewhere or not at all, the device there is known by no number.
    const bool readHere = m_Who.port == sessionPort && m_Who.read && m_Who.place.SamePlace(m_Device.identity.place) &&
                          m_Device.identity.place.Known();
    m_Device.identity.numberKnown = readHere;
    m_Device.identity.number = readHere ? m_Who.number : 0;
    const auto unit = std::find_if(m_Units.begin(), m_Units.end(),
                                   [this](const UnstoredChanges& u) { return m_Before.id != 0 && u.id == m_Before.id; });
    // A unit the start placed elsewhere, or ruled out there, stays where it is.
    if (unit != m_Units.end() && MayBeOn(*unit, sessionPort)) {
        m_Unstored = std::move(*unit);
        m_Units.erase(unit);
    }
    m_Before = {};
    m_Who = {};
}
