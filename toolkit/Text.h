#pragma once
// The text module, as the toolkit and the program name it: the conversions live in sys/Text.h.
#include "sys/Text.h"

#ifdef _WIN32
using sys::AnsiToUtf8;
using sys::AnsiToWide;
using sys::MessageToWide;
using sys::Utf8ToAnsi;
using sys::Utf8ToWide;
using sys::WideToAnsi;
using sys::WideToUtf8;
#endif
