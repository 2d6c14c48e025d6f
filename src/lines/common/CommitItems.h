#pragma once
// The hidden items that end a register-framing download: the write-authorisation item
// ("DownloadPassword") and the commit item ("DownloadConfirm"). Both have no controls, take part
// in every write of their page (authorisation first, commit last), do nothing on a read and
// always pass validation; their value texts are never used. A page picks its variants:
//
//   A0  nothing written
//   A1  "Factory"/"Test": the two codes to the page's code registers (command 11)
//   A2  as A1, then the commit command
//
//   C1  question outside "Factory"/"Test"; silent commit there (failure: 3257)
//   C2  question in every release
//   C3  question in "User" only; silent commit elsewhere (failure: 3261)
//   AfterCodes  question outside "Factory"/"Test", where A2 has committed already: nothing sent;
//               a failed commit after Yes shows 3261 (the Brennik and Dorsalo output pages)
//
// The question (3256, Yes/No, "Info"): Yes commits (0, 91, 0) and reports 3258, or its failure;
// No discards (0, 92, 0) and reports 3260, or 3259. A discard that succeeds is a successful
// download. The codes never appear in value texts, logs or messages.
#include "framework/ParamObjects.h"

#include <cstdint>

struct AuthorisationCodes
{
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};
// Where a page's codes come from, read at the moment of the write.
using CodeSource = AuthorisationCodes (*)();
AuthorisationCodes BrennikCodes();  // "SBrennik" of the current version
AuthorisationCodes WendCodes();     // "SWend" of the current version

enum class AuthorisationVariant { A0, A1, A2 };
enum class CommitVariant { C1, C2, C3, AfterCodes };

// The commit command (0, 91, 0) and the discard (0, 92, 0).
bool SendCommit(CDeviceComm* comm);
bool SendDiscard(CDeviceComm* comm);

class CAuthorisationItem : public CObjEditProcess
{
public:
    void SetVariant(AuthorisationVariant variant, int firstRegister = 0, int secondRegister = 0,
                    CodeSource codes = &BrennikCodes);
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;

private:
    AuthorisationVariant m_Variant = AuthorisationVariant::A0;
    int m_FirstRegister = 0;
    int m_SecondRegister = 0;
    CodeSource m_Codes = &BrennikCodes;
};

class CCommitItem : public CObjEditProcess
{
public:
    void SetVariant(CommitVariant variant) { m_Variant = variant; }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;

private:
    bool Ask(CDeviceComm* comm, int yesFailureId);
    CommitVariant m_Variant = CommitVariant::C1;
};
