#include "comm/HeldValues.h"

#include "comm/CommStrings.h"
#include "comm/DeviceComm.h"

#include "config/ConfigGlobals.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace {

void Show(int id, const char* caption)
{
    MessageBox(nullptr, CommString(id), QString::fromLatin1(caption), MbButtons::Ok, MbIcon::None);
}

}  // namespace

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
    if (m_PutBackDue && !m_Comm.m_Quiet && !m_Comm.m_Busy)
        PutBackFirst();
    if (m_RecordPaused && m_StoreCodes && !m_Comm.m_Busy && IsValueWrite(place)) {
        m_CodesSent.push_back(place);
        return write();
    }
    if (m_Operations == 0 || m_RecordPaused || m_Comm.m_Busy || !IsValueWrite(place))
        return write();
    // The operation's put-back left a value held: nothing it writes could be stored.
    if (m_HeldRemains && !m_Unstored.held.empty() && !m_Comm.m_Quiet) {
        ShowRefusal();
        return false;
    }
    std::vector<WriteBack>& record = m_Unstored.record;
    if (FindPlace(record, place) == record.end()) {
        WriteBack old = place;
        if (!m_Comm.ReadValue(&old))
            return false;
        record.push_back(old);
    }
    // Changed once sent, whether the reply comes or not; the entry keeps the value sent last.
    const auto changed = FindPlace(m_Changed, place);
    if (changed == m_Changed.end())
        m_Changed.push_back(place);
    else
        changed->value = place.value;
    if (!write())
        return false;
    // A confirmed newer value: the held older one must never land on it.
    std::vector<WriteBack>& held = m_Unstored.held;
    const auto h = FindPlace(held, place);
    if (h != held.end())
        held.erase(h);
    return true;
}

CHeldValues::ChangeRecord::ChangeRecord(CDeviceComm& comm)
    : m_Held(comm.Held()), m_Mark(m_Held.m_ChangedBase + m_Held.m_Changed.size())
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
    m_Held.ShowWithNote(QString(), "error");
    // Writes that take effect at once: after an operation nothing is owed to the next one.
    if (!LineStores())
        m_Held.m_Unstored = UnstoredChanges{};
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
    if (FindPlace(record, *place) == record.end())
        record.push_back(*place);
    if (FindPlace(c.m_Changed, *place) == c.m_Changed.end())
        c.m_Changed.push_back(*place);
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
    std::int32_t numberAfter = 0;
    const bool numberChanged = failure && c.NumberAfter(from, &numberAfter);
    std::vector<WriteBack> values;
    for (std::size_t i = from; i < c.m_Changed.size(); ++i) {
        const auto r = FindPlace(c.m_Unstored.record, c.m_Changed[i]);
        if (r != c.m_Unstored.record.end())
            values.push_back(*r);
    }
    c.m_Changed.resize(std::min(from, c.m_Changed.size()));
    const std::vector<std::vector<WriteBack>> stores =
        failure ? std::exchange(c.m_UnconfirmedStores, {}) : std::vector<std::vector<WriteBack>>{};

    const UnrecordedWrites unrecorded(c);
    const bool quiet = std::exchange(c.m_Comm.m_Quiet, true);
    // A port closed on purpose (the window going) is not opened again to put values back.
    const bool stopped = c.m_Comm.Stopped();
    // A failure unwinds, last change first; a measurement's switch goes back in its own order.
    if (failure)
        std::reverse(values.begin(), values.end());
    std::vector<WriteBack> failed;
    for (const WriteBack& value : values) {
        std::vector<WriteBack>& held = c.m_Unstored.held;
        if (!stopped && c.WriteBackValue(value)) {
            const auto h = FindPlace(held, value);
            if (h != held.end())
                held.erase(h);
        } else {
            failed.push_back(value);
        }
    }
    // A store that may have gone in stores the values put back, sent as it was sent (its codes
    // first); unsent, the values stay owed.
    const bool valuesBack = !stopped && failed.empty();
    bool all = valuesBack;
    for (std::size_t i = 0; all && i < stores.size(); ++i) {
        for (const WriteBack& request : stores[i]) {
            if (!c.m_Comm.WriteValue(request)) {
                failed = values;
                all = false;
                break;
            }
        }
    }
    // The store went once more; if unconfirmed, what it stored is owed by the held values.
    c.m_UnconfirmedStores.clear();
    c.m_CodesSent.clear();
    c.m_Comm.m_Quiet = quiet;
    if (all) {
        c.ShowWithNote(QString(), "error");
        return true;
    }
    const bool lineStores = LineStores();
    if (lineStores) {
        for (const WriteBack& value : failed)
            if (FindPlace(c.m_Unstored.held, value) == c.m_Unstored.held.end())
                c.m_Unstored.held.push_back(value);
        if (m_MeasuringType)
            c.m_Unstored.measuringTypeStored = true;
        // Whose they are: the unit as the start knew it, and as this operation may have left it.
        UnstoredChanges& u = c.m_Unstored;
        if (u.line.isEmpty())
            u.line = c.m_PortLine;
        const auto mark = [&u](std::int32_t number) {
            if (std::find(u.units.begin(), u.units.end(), number) == u.units.end())
                u.units.push_back(number);
        };
        if (c.m_NumberKnown)
            mark(c.m_Number);
        if (numberChanged)
            mark(numberAfter);
    }
    if (c.m_Comm.Stopped()) {
        c.m_NoteText.clear();
        return false;
    }
    // Every value went back but the store sent again was not confirmed: it may have stored
    // the new ones.
    const int id = m_MeasuringType                    ? IDS_UNSTORED_MEASURING_TYPE
                   : valuesBack && !stores.empty()    ? IDS_STORE_MAY_HAVE_GONE_IN
                   : lineStores                       ? IDS_PUT_BACK_FAILED
                                                      : IDS_MIXED_VALUES;
    c.ShowWithNote(CommString(id), "error");
    return false;
}

bool CHeldValues::RetryHeld()
{
    // In the order they were held; the first that fails again ends the try.
    m_PutBackDue = false;
    const UnrecordedWrites unrecorded(*this);
    const bool quiet = std::exchange(m_Comm.m_Quiet, true);
    std::vector<WriteBack>& held = m_Unstored.held;
    for (auto it = held.begin(); it != held.end();) {
        // Written by the running operation and not confirmed: its value there is unknown.
        if (FindPlace(m_Changed, *it) != m_Changed.end()) {
            ++it;
            continue;
        }
        if (!WriteBackValue(*it))
            break;
        it = held.erase(it);
    }
    m_Comm.m_Quiet = quiet;
    if (held.empty())
        m_Unstored.measuringTypeStored = false;
    return held.empty();
}

bool CHeldValues::Retry()
{
    return m_Unstored.held.empty() || RetryHeld();
}

bool CHeldValues::LineStores()
{
    const ModelVersionRecord& v = g_Selection.version;
    if (v.SYelvan.present || v.SHesk.present || v.SLumbo.present || v.SPelko.present || v.SModbusJask.present)
        return false;
    return v.seiralPortType == QLatin1String("COMforRegular") || v.seiralPortType == QLatin1String("COMforBrennik");
}

UnstoredChanges CHeldValues::TakeAll()
{
    m_OtherPorts.clear();
    return std::exchange(m_Unstored, UnstoredChanges{});
}

bool CHeldValues::HoldsElsewhere() const
{
    return std::any_of(m_OtherPorts.begin(), m_OtherPorts.end(),
                       [](const auto& port) { return !port.second.unstored.held.empty(); });
}

void CHeldValues::SetPortDevice(const QString& line, UnitNumberPlace place, bool numberRead, std::int32_t number)
{
    m_PortLine = line;
    m_NumberPlace = place;
    m_NumberKnown = numberRead && place.Known();
    m_Number = number;
}

bool CHeldValues::ReadUnitNumber(UnitNumberPlace place, std::int32_t* number)
{
    if (!place.Known())
        return false;
    const bool quiet = std::exchange(m_Comm.m_Quiet, true);
    bool read = false;
    std::uint32_t bits = 0;
    switch (place.kind) {
    case UnitNumberPlace::Kind::RegularWords: {
        int low = 0, high = 0;
        read = m_Comm.RegularReadU16(place.low, place.readCommand, &low) &&
               m_Comm.RegularReadU16(place.high, place.readCommand, &high);
        bits = std::uint32_t(high & 0xFFFF) << 16 | std::uint32_t(low & 0xFFFF);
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
        bits = std::uint32_t(high) << 16 | low;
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
    m_Comm.m_Quiet = quiet;
    if (read && number)
        *number = static_cast<std::int32_t>(bits);
    return read;
}

bool CHeldValues::NumberAfter(std::size_t from, std::int32_t* number) const
{
    if (!m_NumberPlace.Known())
        return false;
    auto low = std::uint32_t(m_Number) & 0xFFFF, high = std::uint32_t(m_Number) >> 16;
    bool low_ = false, high_ = false;
    for (std::size_t i = from; i < m_Changed.size(); ++i) {
        const WriteBack& w = m_Changed[i];
        if (w.kind != WriteBack::Kind::RegularU16 || w.command != 1)
            continue;
        if (w.address == m_NumberPlace.low) {
            low = w.value & 0xFFFF;
            low_ = true;
        } else if (w.address == m_NumberPlace.high) {
            high = w.value & 0xFFFF;
            high_ = true;
        }
    }
    // One word of an unknown number says nothing of the other.
    if (!(low_ || high_) || (!m_NumberKnown && !(low_ && high_)))
        return false;
    *number = static_cast<std::int32_t>(high << 16 | low);
    return true;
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
        if (!m_Unstored.held.empty() && !m_Comm.m_Busy)
            RetryHeld();
        m_HeldRemains = !m_Unstored.held.empty();
    }
    return m_Unstored.held.empty();
}

bool CHeldValues::MayStore()
{
    if (PutBackFirst())
        return true;
    ShowRefusal();
    return false;
}

void CHeldValues::ShowRefusal()
{
    if (m_Comm.Stopped() || m_Comm.m_Quiet || m_RefusalShown)
        return;
    // One refusal for the operation: its later writes and stores stop without another box.
    m_RefusalShown = m_HeldRemains;
    Show(m_Unstored.measuringTypeStored ? IDS_UNSTORED_MEASURING_TYPE : IDS_UNSTORED_CHANGES, "error");
}

void CHeldValues::TellAfterPutBack(const QString& text, const QString& caption)
{
    if (m_Operations == 0) {
        MessageBox(nullptr, text, caption, MbButtons::Ok, MbIcon::None);
        return;
    }
    m_NoteText = m_NoteText.isEmpty() ? text : m_NoteText + QStringLiteral("\n") + text;
    m_NoteCaption = caption;
}

void CHeldValues::ShowWithNote(const QString& text, const char* caption)
{
    // The note of the step that failed first, then what the put-back left: one box.
    const QString note = std::exchange(m_NoteText, QString());
    const QString noteCaption = std::exchange(m_NoteCaption, QString());
    if (note.isEmpty() && text.isEmpty())
        return;
    const QString shown = note.isEmpty() ? text : text.isEmpty() ? note : note + QStringLiteral("\n") + text;
    MessageBox(nullptr, shown, text.isEmpty() ? noteCaption : QString::fromLatin1(caption), MbButtons::Ok, MbIcon::None);
}


void CHeldValues::AfterStore(bool store)
{
    m_UnconfirmedStores.clear();
    // The unit number a confirmed store keeps is the device's own now.
    std::int32_t number = 0;
    if (store && NumberAfter(0, &number)) {
        m_Number = number;
        m_NumberKnown = true;
    }
    // A measurement still owes the put-back of its switched mode: nothing is released yet.
    if (store && m_Keeping > 0)
        return;
    // The working registers are the device's own now (a discard made them the stored ones).
    m_Unstored = UnstoredChanges{};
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
    if (m_PutBackDue && !m_Comm.m_Quiet)
        PutBackFirst();
}

bool CHeldValues::BeforeStore()
{
    if (m_Unstored.held.empty())
        return true;
    if (RetryHeld())
        return true;
    ShowRefusal();
    return false;
}

void CHeldValues::StoreUnconfirmed(std::vector<WriteBack> sent)
{
    // The device may have carried it out: sent once more after a failed operation's put-back.
    if (m_Operations > 0)
        m_UnconfirmedStores.push_back(std::move(sent));
}

void CHeldValues::PortChanged(int from, int to)
{
    // What a device owes stays with its port; another port's device owes only its own.
    if (from != 0)
        m_OtherPorts[from] = PortDevice{std::move(m_Unstored), m_PortLine, m_NumberPlace, m_NumberKnown, m_Number};
    PortDevice there;
    const auto found = m_OtherPorts.find(to);
    if (found != m_OtherPorts.end()) {
        there = std::move(found->second);
        m_OtherPorts.erase(found);
    }
    m_Unstored = std::move(there.unstored);
    m_PortLine = there.line;
    m_NumberPlace = there.numberPlace;
    m_NumberKnown = there.numberKnown;
    m_Number = there.number;
}

CHeldValues::UnrecordedWrites::UnrecordedWrites(CDeviceComm& comm, bool authorisesStore)
    : UnrecordedWrites(comm.Held(), authorisesStore)
{
}
