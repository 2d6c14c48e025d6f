#pragma once
// Program-own message strings shared by the pages of several lines.

// Caption + this: the value's register form does not fit its register (signed or unsigned);
// refused before anything is written, never sent wrapped.
constexpr int kMsgRegisterTooSmall = 9121;
