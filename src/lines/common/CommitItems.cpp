/*
 * Opens and closes a register-framing download: one item sends two authorisation codes, the other
 * commits or discards what was written. Both decide by their variant and by g_FrameInfo.Release.
 * The two variants must fit together: A2 commits right after its codes, and AfterCodes counts on
 * that in "Factory" and "Test". Reads and validation pass without touching the device.
 */
#include "lines/common/CommitItems.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "lines/common/RegisterItems.h"
#include "platform/MessageBox.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

namespace {

bool FactoryOrTest()
{
    return g_FrameInfo.Release == QLatin1String("Factory") || g_FrameInfo.Release == QLatin1String("Test");
}

void Inform(int id)
{
    MessageBox(nullptr, LoadLangString(id), QStringLiteral("Info"));
}

// A commit or discard that failed: its text goes in one box with what the put-back of the
// failed download leaves to say.
void InformFailure(int id)
{
    DeviceHeldValues().TellAfterPutBack(LoadLangString(id), QStringLiteral("Info"));
}

}  // namespace

AuthorisationCodes BrennikCodes()
{
    const BrennikFeatureRecord& r = g_Selection.version.SBrennik;
    return {r.PasswordAA, r.Password55};
}

AuthorisationCodes WendCodes()
{
    const WendFeatureRecord& r = g_Selection.version.SWend;
    return {r.PasswordAA, r.Password55};
}

bool SendCommit(CDeviceComm* comm)
{
    // Only the result is returned and no message is shown, because CAuthorisationItem commits
    // silently while CCommitItem words its own reports.
    return RegisterChannel(comm)->WriteInt32(0, 91, 0);
}

bool SendDiscard(CDeviceComm* comm)
{
    return RegisterChannel(comm)->WriteInt32(0, 92, 0);
}

// ---- Write authorisation ----

void CAuthorisationItem::SetVariant(AuthorisationVariant variant, int firstRegister, int secondRegister,
                                    CodeSource codes)
{
    m_Variant = variant;
    m_FirstRegister = firstRegister;
    m_SecondRegister = secondRegister;
    // A null source falls back to the Brennik codes, so WriteToDevice can call m_Codes without a
    // test.
    m_Codes = codes ? codes : &BrennikCodes;
}

bool CAuthorisationItem::ReadFromDevice(CDeviceComm*) { return true; }
bool CAuthorisationItem::ValidateValue() { return true; }

bool CAuthorisationItem::WriteToDevice(CDeviceComm* comm)
{
    // Having nothing to send counts as success.
    if (m_Variant == AuthorisationVariant::A0 || !FactoryOrTest())
        return true;
    CDeviceComm* channel = RegisterChannel(comm);
    const AuthorisationCodes codes = m_Codes();
    // The guard must stand before the first code write. It lives until the function returns, so it
    // spans both codes and the A2 commit.
    const CHeldValues::UnrecordedWrites unrecorded(DeviceHeldValues(), true);
    // If the first code fails, the second is not sent and no commit follows.
    if (!channel->WriteU8(m_FirstRegister, 11, codes.first) || !channel->WriteU8(m_SecondRegister, 11, codes.second))
        return false;
    return m_Variant == AuthorisationVariant::A1 || SendCommit(channel);
}

// ---- Commit ----

bool CCommitItem::ReadFromDevice(CDeviceComm*) { return true; }
bool CCommitItem::ValidateValue() { return true; }

// True means that the chosen command went through, not which one it was: an accepted discard
// returns true just as a commit does.
bool CCommitItem::Ask(CDeviceComm* comm, int yesFailureId)
{
    // Any answer but Yes discards.
    if (MessageBox(nullptr, LoadLangString(3256), QStringLiteral("Info"), MbButtons::YesNo, MbIcon::Question)
        == MbAnswer::Yes) {
        if (!SendCommit(comm)) {
            InformFailure(yesFailureId);
            return false;
        }
        Inform(3258);
        return true;
    }
    // The discard is this item's write done: the download ends discarded (not done) from
    // what the device confirmed, whoever answered.
    if (!SendDiscard(comm)) {
        InformFailure(3259);
        return false;
    }
    Inform(3260);
    return true;
}

bool CCommitItem::WriteToDevice(CDeviceComm* comm)
{
    const bool user = g_FrameInfo.Release == QLatin1String("User");
    const bool factoryOrTest = FactoryOrTest();
    switch (m_Variant) {
    case CommitVariant::C2:
        return Ask(comm, 3257);
    case CommitVariant::C1:
    case CommitVariant::C3: {
        // C1 and C3 both ask in "User" and both stay silent in "Factory" and "Test". They part
        // only for another release name: C1 asks there, C3 commits silently.
        const bool asks = m_Variant == CommitVariant::C1 ? !factoryOrTest : user;
        if (asks)
            return Ask(comm, 3257);
        if (SendCommit(comm))
            return true;
        InformFailure(m_Variant == CommitVariant::C1 ? 3257 : 3261);
        return false;
    }
    case CommitVariant::AfterCodes:
        // Success without a command relies on A2 in the same page; with A0 or A1 neither item
        // would send a commit.
        return factoryOrTest || Ask(comm, 3261);
    }
    return false;
}
