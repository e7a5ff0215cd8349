#pragma once
// The 64-bit program's way to 32-bit plug-ins: a 32-bit helper process of its own that loads
// them and answers for them. The helper is started at the first use and again after it ended;
// a call that ends it (a plug-in that crashed, or did not answer in time) raises
// THelperFailure, and the next call starts a fresh one.
#include <cstddef>
#include <memory>
#include <string>

#include "plugins/SpiMessage.h"

class TPictureTarget;

namespace plugins {

enum class THelperFailureKind { Crashed, Hung };

struct THelperFailure {
    THelperFailureKind Kind;
};

// Why a library did not load in the helper.
enum class THelperLoad { Loaded, CannotLoad, NoPluginInfo, NoHelper, HelperFailed };

struct THelperPlugIn {
    THelperLoad Status = THelperLoad::HelperFailed;
    int Id = -1; // the helper's handle for the plug-in, kept across restarts
    spi::TReply Info;
};

class TSpiHelper {
public:
    virtual ~TSpiHelper() = default;
    virtual THelperPlugIn Load(const std::string& Path) = 0;
    // A new picture: the next question sends its bytes again.
    virtual void BeginPicture() = 0;
    // A block of at least Size bytes that the helper reads a picture from without a copy, for
    // the file to be read into; null when none can be had.
    virtual void* InputBlock(std::size_t Size) = 0;
    virtual int IsSupported(int Id, const void* Data, std::size_t Size) = 0;
    // True when the plug-in decoded the picture and its blocks passed the host's checks; the
    // picture then went to Target.
    virtual bool GetPicture(int Id, const void* Data, std::size_t Size, TPictureTarget& Target) = 0;
};

// The helper at HelperPath (empty: "LorvandelSpi32.exe" beside the program); calls that take
// longer than TimeoutMs end it. Null where there is no such helper (outside 64-bit Windows).
std::unique_ptr<TSpiHelper> MakeSpiHelper(const std::string& HelperPath, unsigned TimeoutMs);

} // namespace plugins
