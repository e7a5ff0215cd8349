#include "plugins/SpiHelper.h"

#include <cstring>
#include <vector>

#include "plugins/LibraryBits.h"
#include "plugins/SpiShared_win.h"

#include <shellapi.h>

#include "plugins/SusiePlugIn.h"
#include "sys/Text.h"

namespace plugins {

std::wstring HelperCommandLine(const std::wstring& Program, const THelperHandles& H) {
    std::wstring line = L"\"" + Program + L"\"";
    for (HANDLE h : {H.Parent, H.Request, H.Reply, H.Control})
        line += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(h));
    return line;
}

std::optional<THelperHandles> ParseHelperCommandLine(const wchar_t* CommandLine) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(CommandLine, &argc);
    if (!argv) return std::nullopt;
    std::optional<THelperHandles> result;
    if (argc == 5) {
        HANDLE h[4] = {};
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            wchar_t* end = nullptr;
            const unsigned long long v = wcstoull(argv[i + 1], &end, 10);
            ok = ok && end && *end == 0 && v != 0;
            h[i] = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(v));
        }
        if (ok) result = THelperHandles{h[0], h[1], h[2], h[3]};
    }
    LocalFree(argv);
    return result;
}

namespace {

#ifdef _WIN64

spi::TRequest Request(spi::TOp Op, int Id = 0, std::uint64_t Size = 0) {
    spi::TRequest q;
    q.Op = Op;
    q.Id = static_cast<std::uint32_t>(Id);
    q.Size = Size;
    return q;
}

std::string DefaultHelperPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return sys::WideToUtf8(path) + "LorvandelSpi32.exe";
}

// One running helper: its process in a job that ends it when closed, the two events and the
// control block.
struct TProcess {
    tk::THandle Job, Process, Request, Reply, Control;
    TSharedView View;
    std::vector<int> Remote; // the helper's id of each of our plug-ins, -1 while not loaded
    bool InputSent = false;
    // The helper holds views of our input and rows blocks as they are now.
    bool InputLent = false, RowsLent = false;
};

// A shared block kept from picture to picture while it is large enough: fresh memory is what
// costs most here, and the helper keeps its view of it too.
struct TBlock {
    tk::THandle Mapping;
    TSharedView View;
    std::size_t Capacity = 0;
    // At least Size bytes; false when they cannot be had. Fresh when Renewed.
    bool Ensure(std::size_t Size, bool& Renewed) {
        Renewed = false;
        if (Capacity >= Size && View) return true;
        View = TSharedView();
        Capacity = 0;
        Mapping = NewSharedBlock(Size);
        if (!Mapping) return false;
        View = TSharedView(Mapping.Get(), FILE_MAP_WRITE, Size);
        if (!View) return false;
        Capacity = Size;
        Renewed = true;
        return true;
    }
};

class TSpiHelperWin : public TSpiHelper {
public:
    TSpiHelperWin(std::string Path, unsigned TimeoutMs)
        : FPath(Path.empty() ? DefaultHelperPath() : std::move(Path)), FTimeout(TimeoutMs) {}

    THelperPlugIn Load(const std::string& Path) override {
        THelperPlugIn result;
        const int id = static_cast<int>(FPaths.size());
        FPaths.push_back(Path);
        try {
            if (!FProcess) {
                if (GetFileAttributesW(sys::FileNameToWide(FPath).c_str()) ==
                    INVALID_FILE_ATTRIBUTES) {
                    result.Status = THelperLoad::NoHelper;
                    return result;
                }
                if (!Start()) {
                    result.Status = THelperLoad::HelperFailed;
                    return result;
                }
            }
            const spi::TReply r = LoadRemote(id);
            result.Status = r.Result == static_cast<int>(spi::TLoadStatus::Loaded)
                                ? THelperLoad::Loaded
                            : r.Result == static_cast<int>(spi::TLoadStatus::NoPluginInfo)
                                ? THelperLoad::NoPluginInfo
                                : THelperLoad::CannotLoad;
            result.Id = id;
            result.Info = r;
        } catch (const THelperFailure&) {
            result.Status = THelperLoad::HelperFailed;
        }
        return result;
    }

    void BeginPicture() override {
        if (FProcess) FProcess->InputSent = false;
    }

    void* InputBlock(std::size_t Size) override {
        bool renewed = false;
        if (!FInput.Ensure(Size, renewed)) return nullptr;
        if (renewed && FProcess) FProcess->InputLent = false;
        return FInput.View.Data();
    }

    int IsSupported(int Id, const void* Data, std::size_t Size) override {
        Prepare(Id, Data, Size);
        return Ask(Request(spi::TOp::IsSupported, FProcess->Remote[Id])).Result;
    }

    bool GetPicture(int Id, const void* Data, std::size_t Size, TPictureTarget& Target) override {
        Prepare(Id, Data, Size);
        const spi::TReply r = Ask(Request(spi::TOp::GetPicture, FProcess->Remote[Id]));
        if (r.Result != 0) return false;
        // The header as the helper sent it, checked against the rows' size it claims before
        // anything is made for them; only the rows the header describes cross.
        std::size_t needed = 0;
        if (!CheckPicture(r.Info.data(), r.Info.size(), nullptr, r.BitsSize, &needed)) return false;
        bool renewed = false;
        if (!FRows.Ensure(std::max<std::size_t>(needed, 1), renewed)) return false;
        if (renewed) FProcess->RowsLent = false;
        spi::TRequest fetch = Request(spi::TOp::Fetch, 0, needed);
        if (!FProcess->RowsLent) {
            fetch.Handle = Lend(FRows.Mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE);
            if (!fetch.Handle) return false;
        }
        const spi::TReply fetched = Ask(fetch);
        FProcess->RowsLent = true;
        if (fetched.Result != 0) return false;
        // Checked again on our own copy of the header, now with the rows in our block: the
        // helper may change the shared bytes but not their sizes.
        const auto picture = CheckPicture(r.Info.data(), r.Info.size(), FRows.View.Data(), needed);
        if (!picture) return false;
        Target.Assign(*picture);
        return true;
    }

private:
    // A helper running, the plug-in loaded in it and this picture's bytes sent.
    void Prepare(int Id, const void* Data, std::size_t Size) {
        if (!FProcess && !Start()) throw THelperFailure{THelperFailureKind::Crashed};
        if (FProcess->Remote.size() <= static_cast<std::size_t>(Id) || FProcess->Remote[Id] < 0) {
            const spi::TReply r = LoadRemote(Id);
            if (r.Result != 0) throw THelperFailure{THelperFailureKind::Crashed};
        }
        if (FProcess->InputSent) return;
        // Read from the file straight into our block, or copied there; padded with zeros to
        // what a plug-in may read while it looks at the picture's start.
        const std::size_t size = std::max<std::size_t>(Size, 2048);
        if (Data != FInput.View.Data()) {
            auto* block = static_cast<std::uint8_t*>(InputBlock(size));
            if (!block) throw EOutOfMemory("Out of memory");
            std::memcpy(block, Data, Size);
            std::memset(block + Size, 0, size - Size);
        }
        spi::TRequest q = Request(spi::TOp::Input, 0, Size);
        if (!FProcess->InputLent) {
            // Read-only for the helper: in-process plug-ins may read the same block.
            q.Handle = Lend(FInput.Mapping.Get(), FILE_MAP_READ);
            if (!q.Handle) throw THelperFailure{THelperFailureKind::Crashed};
        }
        const spi::TReply r = Ask(q);
        FProcess->InputLent = true;
        if (r.Result != 0) throw THelperFailure{THelperFailureKind::Crashed};
        FProcess->InputSent = true;
    }

    spi::TReply LoadRemote(int Id) {
        const std::wstring name = sys::FileNameToWide(FPaths[Id]);
        spi::TRequest q = Request(spi::TOp::Load);
        q.Name.assign(name.begin(), name.end());
        spi::TReply r = Ask(q);
        if (FProcess->Remote.size() <= static_cast<std::size_t>(Id))
            FProcess->Remote.resize(Id + 1, -1);
        if (r.Result == 0) FProcess->Remote[Id] = static_cast<int>(r.Id);
        return r;
    }

    // A copy of Handle in the helper with that access, which it closes; 0 when none can be made.
    std::uint64_t Lend(HANDLE Handle, DWORD Access) {
        HANDLE remote = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), Handle, FProcess->Process.Get(), &remote, Access,
                             FALSE, 0))
            return 0;
        return reinterpret_cast<std::uintptr_t>(remote);
    }

    // One request and its reply. A helper that ends, answers late or answers nonsense is ended,
    // and the call raises.
    spi::TReply Ask(const spi::TRequest& Q) {
        const std::vector<std::uint8_t> bytes = spi::EncodeRequest(Q);
        if (bytes.size() > spi::RequestArea) throw THelperFailure{THelperFailureKind::Crashed};
        TProcess& p = *FProcess;
        std::memcpy(p.View.Data(), bytes.data(), bytes.size());
        ResetEvent(p.Reply.Get());
        SetEvent(p.Request.Get());
        const HANDLE waits[] = {p.Reply.Get(), p.Process.Get()};
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, FTimeout);
        if (w != WAIT_OBJECT_0) {
            End();
            throw THelperFailure{w == WAIT_TIMEOUT ? THelperFailureKind::Hung
                                                   : THelperFailureKind::Crashed};
        }
        // Read once into our own memory: the helper could still change the shared bytes.
        const std::uint8_t* area = p.View.Data() + spi::RequestArea;
        std::uint8_t head[8];
        std::memcpy(head, area, sizeof head);
        const auto length = spi::MessageLength(head, spi::ReplyArea);
        std::optional<spi::TReply> reply;
        if (length) {
            std::vector<std::uint8_t> copy(area, area + *length);
            std::memcpy(copy.data(), head, sizeof head);
            reply = spi::DecodeReply(copy.data(), copy.size(), Q.Op);
        }
        if (!reply) {
            End();
            throw THelperFailure{THelperFailureKind::Crashed};
        }
        return *reply;
    }

    void End() {
        if (FProcess) TerminateProcess(FProcess->Process.Get(), 1);
        FProcess.reset();
    }

    bool Start() {
        // The helper must be a 32-bit program: anything else would fail on the plug-ins.
        if (LibraryBitsOfFile(FPath) != TLibraryBits::Bits32) return false;
        auto p = std::make_unique<TProcess>();
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        p->Request = tk::THandle(CreateEventW(&inherit, FALSE, FALSE, nullptr));
        p->Reply = tk::THandle(CreateEventW(&inherit, TRUE, FALSE, nullptr));
        p->Control = NewSharedBlock(spi::ControlSize, true);
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                        SYNCHRONIZE, TRUE, 0);
        const tk::THandle parent(self);
        if (!p->Request || !p->Reply || !p->Control || !parent) return false;
        p->View = TSharedView(p->Control.Get(), FILE_MAP_WRITE, spi::ControlSize);
        if (!p->View) return false;

        const THelperHandles handles{parent.Get(), p->Request.Get(), p->Reply.Get(),
                                     p->Control.Get()};
        HANDLE list[] = {handles.Parent, handles.Request, handles.Reply, handles.Control};
        // Only these four handles reach the helper, whatever else is inheritable here.
        SIZE_T bytes = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &bytes);
        std::vector<std::uint8_t> storage(bytes);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(attributes, 1, 0, &bytes)) return false;
        struct TDelete {
            LPPROC_THREAD_ATTRIBUTE_LIST L;
            ~TDelete() { DeleteProcThreadAttributeList(L); }
        } deleteList{attributes};
        if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list,
                                       sizeof list, nullptr, nullptr))
            return false;
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        si.lpAttributeList = attributes;
        const std::wstring program = sys::FileNameToWide(FPath);
        std::wstring line = HelperCommandLine(program, handles);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                            nullptr, nullptr, &si.StartupInfo, &pi))
            return false;
        p->Process = tk::THandle(pi.hProcess);
        const tk::THandle thread(pi.hThread);
        // The job ends the helper when we close it, also when this process ends in any way.
        p->Job = tk::THandle(CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (p->Job) {
            SetInformationJobObject(p->Job.Get(), JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits);
            AssignProcessToJobObject(p->Job.Get(), p->Process.Get());
        }
        ResumeThread(thread.Get());
        FProcess = std::move(p);
        return true;
    }

    std::string FPath;
    DWORD FTimeout;
    std::vector<std::string> FPaths; // our plug-ins by id
    std::unique_ptr<TProcess> FProcess;
    TBlock FInput, FRows;

public:
    ~TSpiHelperWin() override { End(); }
};

#endif

} // namespace

std::unique_ptr<TSpiHelper> MakeSpiHelper(const std::string& HelperPath, unsigned TimeoutMs) {
#ifdef _WIN64
    return std::make_unique<TSpiHelperWin>(HelperPath, TimeoutMs);
#else
    (void)HelperPath;
    (void)TimeoutMs;
    return nullptr;
#endif
}

} // namespace plugins
