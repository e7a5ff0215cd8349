// One image plug-in source, built into several test plug-ins; the compile definition
// PLUGIN_<VARIANT> chooses how this one behaves:
//   DECODE  decodes "LVPX" pictures (below) into 24-bit rows, reporting progress per row
//   BADVER  reports the API version "00AM"          LOWER   reports "00in"
//   NOINFO  exports no GetPluginInfo                THREE   reports three pattern pairs
//   NONE    reports no pattern pair                 NOTERM  fills the info buffer, no zero
//   FAIL    claims every picture, GetPicture fails  ALL     claims every picture, 5 x 1 result
//   NOSUPP  has no IsSupported                      NOGETP  has no GetPicture
//   RAW     "LVRW" + info size (4 bytes) + info block + row block, returned as they are
//   CRASH   claims "LVCR" pictures and crashes in GetPicture (writes through a null pointer)
//   HANG    claims "LVHG" pictures and never returns from GetPicture
//   LIE     claims "LVPX" pictures and returns a 60000 x 60000 header over a small block
// "LVPX" pictures: the magic, width and height (2 bytes each, little-endian), then the pixels
// as red, green, blue bytes, top row first.
//
// Blocks come from sys/GlobalMem, compiled into each plug-in: GlobalAlloc on Windows, and on
// POSIX a calloc block that carries its own size, so the host's copy of the same code frees it
// on the one process heap.
#include <cstdint>
#include <cstring>

#include "sys/GlobalMem.h"

#if defined(PLUGIN_HANG)
#include <chrono>
#include <thread>
#endif

#ifdef _WIN32
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif
#if defined(_WIN32) && !defined(_WIN64)
#define CALL __stdcall
#else
#define CALL
#endif

using Long = std::intptr_t;
using Progress = int(CALL*)(int, int, Long);

namespace {

int calls = 0;
Long lastLen = -1;
void* lastInfo = nullptr;
void* lastBits = nullptr;

[[maybe_unused]] int Text(const char* s, char* buf, int len) {
    if (len <= 0) return 0;
    int n = static_cast<int>(std::strlen(s));
    if (n > len - 1) n = len - 1;
    std::memcpy(buf, s, static_cast<size_t>(n));
    buf[n] = 0;
    return n;
}

[[maybe_unused]] std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

[[maybe_unused]] void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A block of Size bytes holding Data (or zeros); null for size 0.
[[maybe_unused]] void* Block(const void* Data, std::size_t Size) {
    if (Size == 0) return nullptr;
    void* h = sys::GlobalAllocZeroed(Size);
    if (!h) return nullptr;
    if (Data) std::memcpy(sys::GlobalLockBlock(h), Data, Size), sys::GlobalUnlockBlock(h);
    return h;
}

// A 24-bit bottom-up picture: a 40-byte header and rows with red, green, blue from Rgb (top
// row first).
[[maybe_unused]] int Picture24(int W, int H, const unsigned char* Rgb, void** pInfo, void** pBits,
                               Progress Prog, Long Data) {
    unsigned char header[40] = {};
    Put32(header, 40);
    Put32(header + 4, static_cast<std::uint32_t>(W));
    Put32(header + 8, static_cast<std::uint32_t>(H));
    header[12] = 1;
    header[14] = 24;
    const std::size_t stride = (static_cast<std::size_t>(W) * 3 + 3) / 4 * 4;
    void* bits = Block(nullptr, stride * static_cast<std::size_t>(H));
    void* info = Block(header, sizeof header);
    if (!bits || !info) return 4;
    auto* rows = static_cast<unsigned char*>(sys::GlobalLockBlock(bits));
    for (int y = 0; y < H; ++y) {
        if (Prog && Prog(y, H, Data) != 0) return 1;
        unsigned char* row = rows + stride * static_cast<std::size_t>(H - 1 - y);
        for (int x = 0; x < W; ++x) {
            const unsigned char* px = Rgb + (static_cast<std::size_t>(y) * W + x) * 3;
            row[x * 3] = px[2];
            row[x * 3 + 1] = px[1];
            row[x * 3 + 2] = px[0];
        }
    }
    sys::GlobalUnlockBlock(bits);
    if (Prog) Prog(H, H, Data);
    *pInfo = lastInfo = info;
    *pBits = lastBits = bits;
    return 0;
}

} // namespace

// Test hooks: how often the host called in, the last count given, the last handles returned.
EXPORT int TestCalls() {
    return calls;
}
EXPORT Long TestLastLen() {
    return lastLen;
}
EXPORT void TestLastHandles(void** Info, void** Bits) {
    *Info = lastInfo;
    *Bits = lastBits;
}

#ifndef PLUGIN_NOINFO
EXPORT int CALL GetPluginInfo(int InfoNo, char* Buf, int BufLen) {
#if defined(PLUGIN_NOTERM)
    if (InfoNo == 0) return Text("00IN", Buf, BufLen);
    if (InfoNo > 3) return 0;
    // One byte more than asked for, and no terminating zero.
    std::memset(Buf, "xNpT"[InfoNo], static_cast<size_t>(BufLen) + 1);
    return BufLen;
#else
#if defined(PLUGIN_BADVER)
    const char* version = "00AM";
#elif defined(PLUGIN_LOWER)
    const char* version = "00in";
#else
    const char* version = "00IN";
#endif
#if defined(PLUGIN_THREE)
    static const char* const pairs[] = {"*.aaa", "Type A", "*.bB", "Type B", "*.ccc", "Type C"};
    const int pairTexts = 6;
#elif defined(PLUGIN_NONE)
    static const char* const pairs[] = {""};
    const int pairTexts = 0;
#else
    static const char* const pairs[] = {"*.lvp", "Lorvandel test picture"};
    const int pairTexts = 2;
#endif
    if (InfoNo == 0) return Text(version, Buf, BufLen);
    if (InfoNo == 1) return Text("Lorvandel test plug-in", Buf, BufLen);
    if (InfoNo - 2 < pairTexts) return Text(pairs[InfoNo - 2], Buf, BufLen);
    return 0;
#endif
}
#endif

#ifndef PLUGIN_NOSUPP
EXPORT int CALL IsSupported(const char* FileName, Long Data) {
    ++calls;
    if (FileName) return 0; // memory mode only
    [[maybe_unused]] const auto* p = reinterpret_cast<const char*>(Data);
#if defined(PLUGIN_DECODE)
    return std::memcmp(p, "LVPX", 4) == 0;
#elif defined(PLUGIN_RAW)
    return std::memcmp(p, "LVRW", 4) == 0;
#elif defined(PLUGIN_CRASH)
    return std::memcmp(p, "LVCR", 4) == 0;
#elif defined(PLUGIN_HANG)
    return std::memcmp(p, "LVHG", 4) == 0;
#elif defined(PLUGIN_LIE)
    return std::memcmp(p, "LVPX", 4) == 0;
#elif defined(PLUGIN_FAIL) || defined(PLUGIN_ALL) || defined(PLUGIN_NOGETP)
    return 1;
#else

    return 0;
#endif
}
#endif

#ifndef PLUGIN_NOGETP
EXPORT int CALL GetPicture(const char* Buf, Long Len, unsigned Flag, [[maybe_unused]] void** pInfo,
                           [[maybe_unused]] void** pBits, [[maybe_unused]] Progress Prog,
                           [[maybe_unused]] Long Data) {
    ++calls;
    lastLen = Len;
    if ((Flag & 7) != 1) return 2; // memory mode only
    [[maybe_unused]] const auto* p = reinterpret_cast<const unsigned char*>(Buf);
#if defined(PLUGIN_DECODE)
    if (Len < 8) return 2;
    const int w = static_cast<int>(Le(p + 4, 2)), h = static_cast<int>(Le(p + 6, 2));
    if (Len - 8 < static_cast<Long>(w) * h * 3) return 2;
    return Picture24(w, h, p + 8, pInfo, pBits, Prog, Data);
#elif defined(PLUGIN_RAW)
    if (Len < 8) return 2;
    const std::uint32_t infoSize = Le(p + 4, 4);
    if (infoSize > static_cast<std::uint64_t>(Len - 8)) return 2;
    *pInfo = lastInfo = Block(p + 8, infoSize);
    *pBits = lastBits = Block(p + 8 + infoSize, static_cast<std::size_t>(Len - 8) - infoSize);
    return 0;
#elif defined(PLUGIN_CRASH)
    volatile int* volatile nowhere = nullptr;
    *nowhere = static_cast<int>(Len);
    return 1;
#elif defined(PLUGIN_HANG)
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
#elif defined(PLUGIN_LIE)
    unsigned char header[40] = {};
    Put32(header, 40);
    Put32(header + 4, 60000);
    Put32(header + 8, 60000);
    header[12] = 1;
    header[14] = 24;
    *pInfo = lastInfo = Block(header, sizeof header);
    *pBits = lastBits = Block(nullptr, 4096);
    return 0;
#elif defined(PLUGIN_FAIL)
    // Leaves rubbish in the handle variables: the host must not touch them.
    *pInfo = reinterpret_cast<void*>(Long{0x10});
    *pBits = reinterpret_cast<void*>(Long{0x20});

    return 1;
#else
    // Five pixels in one row: red, green, blue, white, black.
    static const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0};

    return Picture24(5, 1, rgb, pInfo, pBits, Prog, Data);
#endif
}
#endif

// Present so that the host has something to resolve; never called.
EXPORT int CALL GetPictureInfo(const char*, Long, unsigned, void*) {
    return 1;
}
