// The 32-bit helper's side: loads plug-ins, asks them what the host asks and hands back their
// answers and pictures.
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/SpiMessage.h"
#include "plugins/SpiShared_win.h"
#include "plugins/SusiePlugIn.h"
#include "sys/DynLib.h"
#include "sys/GlobalMem.h"
#include "sys/Text.h"

namespace plugins {

namespace {

int SPI_CALL NoProgress(int, int, TSpiLong) {
    return 0;
}

struct TLoaded {
    sys::TDynLib Library;
    TSpiIsSupported IsSupported = nullptr;
    TSpiGetPicture GetPicture = nullptr;
};

// A picture a plug-in returned, kept until the host fetches its rows or asks anything else.
struct TPending {
    sys::TGlobalHandle Info = nullptr, Bits = nullptr;
    void* BitsData = nullptr;
    std::size_t BitsSize = 0;
    TPending() = default;
    TPending(const TPending&) = delete;
    TPending& operator=(const TPending&) = delete;
    ~TPending() {
        if (BitsData) sys::GlobalUnlockBlock(Bits);
        if (Info) sys::GlobalFreeBlock(Info);
        if (Bits) sys::GlobalFreeBlock(Bits);
    }
};

class TServer {
public:
    spi::TReply Answer(const spi::TRequest& Q) {
        spi::TReply a;
        a.Op = Q.Op;
        // Whatever comes after a picture, its blocks are done with.
        std::unique_ptr<TPending> pending = std::move(FPending);
        switch (Q.Op) {
        case spi::TOp::Load:
            return Load(Q);
        case spi::TOp::Input:
            if (Q.Handle) FInput = Take(Q.Handle, FILE_MAP_READ);
            FInputSize = static_cast<std::size_t>(Q.Size);
            a.Result = FInput ? 0 : 1;
            return a;
        case spi::TOp::IsSupported: {
            const TLoaded* p = Plug(Q.Id);
            a.Result = p && FInput
                           ? p->IsSupported(nullptr, reinterpret_cast<TSpiLong>(FInput.Data()))
                           : 0;
            return a;
        }
        case spi::TOp::GetPicture:
            return Picture(Q);
        case spi::TOp::Fetch:
            if (Q.Handle) FRows = Take(Q.Handle, FILE_MAP_WRITE);
            a.Result = 1;
            if (!pending || !FRows || Q.Size > pending->BitsSize) return a;
            std::memcpy(FRows.Data(), pending->BitsData, static_cast<std::size_t>(Q.Size));
            a.Result = 0;
            return a;
        }
        return a;
    }

private:
    // A view of the whole block whose handle the host lent us; the handle is closed at once.
    static TSharedView Take(std::uint64_t Handle, DWORD Access) {
        const tk::THandle block(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(Handle)));
        return TSharedView(block.Get(), Access, 0);
    }

    const TLoaded* Plug(std::uint32_t Id) const {
        return Id < FPlugs.size() && FPlugs[Id] && FPlugs[Id]->IsSupported && FPlugs[Id]->GetPicture
                   ? FPlugs[Id].get()
                   : nullptr;
    }

    spi::TReply Load(const spi::TRequest& Q) {
        spi::TReply a;
        a.Op = Q.Op;
        auto p = std::make_unique<TLoaded>();
        const std::wstring name(Q.Name.begin(), Q.Name.end());
        p->Library = sys::TDynLib(sys::WideToUtf8(name));
        if (!p->Library) {
            a.Result = static_cast<int>(spi::TLoadStatus::CannotLoad);
            return a;
        }
        const auto info = reinterpret_cast<TSpiGetPluginInfo>(p->Library.Symbol("GetPluginInfo"));
        if (!info) {
            a.Result = static_cast<int>(spi::TLoadStatus::NoPluginInfo);
            return a;
        }
        ReadPluginInfo(info, a.APIVersion, a.PlugInName, a.Pairs);
        p->IsSupported = reinterpret_cast<TSpiIsSupported>(p->Library.Symbol("IsSupported"));
        p->GetPicture = reinterpret_cast<TSpiGetPicture>(p->Library.Symbol("GetPicture"));
        a.HasIsSupported = p->IsSupported != nullptr;
        a.HasGetPicture = p->GetPicture != nullptr;
        a.Id = static_cast<std::uint32_t>(FPlugs.size());
        FPlugs.push_back(std::move(p));
        return a;
    }

    spi::TReply Picture(const spi::TRequest& Q) {
        spi::TReply a;
        a.Op = Q.Op;
        a.Result = 1;
        const TLoaded* p = Plug(Q.Id);
        if (!p || !FInput) return a;
        auto pending = std::make_unique<TPending>();
        const int result = p->GetPicture(reinterpret_cast<const char*>(FInput.Data()),
                                         static_cast<TSpiLong>(FInputSize), 1, &pending->Info,
                                         &pending->Bits, &NoProgress, 0);
        if (result != 0) {
            // A failing plug-in keeps its handles.
            pending->Info = pending->Bits = nullptr;
            a.Result = result;
            return a;
        }
        void* info = pending->Info ? sys::GlobalLockBlock(pending->Info) : nullptr;
        pending->BitsData = pending->Bits ? sys::GlobalLockBlock(pending->Bits) : nullptr;
        if (!info || !pending->BitsData) {
            if (info) sys::GlobalUnlockBlock(pending->Info);
            return a;
        }
        const std::size_t infoSize = std::min(sys::GlobalBlockSize(pending->Info), spi::MaxInfo);
        a.Info.assign(static_cast<const std::uint8_t*>(info),
                      static_cast<const std::uint8_t*>(info) + infoSize);
        sys::GlobalUnlockBlock(pending->Info);
        pending->BitsSize = sys::GlobalBlockSize(pending->Bits);
        a.BitsSize = pending->BitsSize;
        a.Result = 0;
        FPending = std::move(pending);
        return a;
    }

    std::vector<std::unique_ptr<TLoaded>> FPlugs;
    TSharedView FInput, FRows;
    std::size_t FInputSize = 0;
    std::unique_ptr<TPending> FPending;
};

} // namespace

int RunSpiHelper(const THelperHandles& H) {
    const TSharedView control(H.Control, FILE_MAP_WRITE, spi::ControlSize);
    if (!control) return 2;
    TServer server;
    const HANDLE waits[] = {H.Request, H.Parent};
    for (;;) {
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return 0;
        std::vector<std::uint8_t> bytes;
        if (const auto n = spi::MessageLength(control.Data(), spi::RequestArea))
            bytes.assign(control.Data(), control.Data() + *n);
        const auto request = spi::DecodeRequest(bytes.data(), bytes.size());
        if (!request) return 3;
        const std::vector<std::uint8_t> reply = spi::EncodeReply(server.Answer(*request));
        if (reply.size() > spi::ReplyArea) return 4;
        std::memcpy(control.Data() + spi::RequestArea, reply.data(), reply.size());
        SetEvent(H.Reply);
    }
}

} // namespace plugins
