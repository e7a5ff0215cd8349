#include "app/Instance.h"

#include <deque>
#include <memory>
#include <vector>

#include "app/Main.h"

namespace lv {

namespace {

// "Local\" keeps the lock to this logon session.
constexpr wchar_t MutexName[] = L"Local\\Lorvandel.Instance";
// Asks the window to run the commands it has checked and queued. Only a flag: whoever posts it
// can make the window run nothing but what already passed the checks.
constexpr UINT WM_LV_RUNCOMMANDS = WM_APP + 0x4C56;

// Commands checked and waiting, each with the window that is to run it.
std::deque<std::pair<HWND, TCommand>>& Pending() {
    static std::deque<std::pair<HWND, TCommand>> q;
    return q;
}

struct THandle {
    HANDLE H = nullptr;
    ~THandle() {
        if (H) CloseHandle(H);
    }
};

// The token user of a process, or empty.
std::vector<unsigned char> ProcessUser(HANDLE Process) {
    THandle token;
    if (!OpenProcessToken(Process, TOKEN_QUERY, &token.H)) return {};
    DWORD size = 0;
    GetTokenInformation(token.H, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buf(size);
    if (!GetTokenInformation(token.H, TokenUser, buf.data(), size, &size)) return {};
    return buf;
}

// The sender's window belongs to this process, or to one of the same user in this session.
bool TrustedSender(HWND Sender) {
    DWORD pid = 0;
    if (!Sender || !GetWindowThreadProcessId(Sender, &pid) || pid == 0) return false;
    if (pid == GetCurrentProcessId()) return true;
    DWORD mine = 0, theirs = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &mine) ||
        !ProcessIdToSessionId(pid, &theirs) || mine != theirs)
        return false;
    THandle other;
    other.H = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!other.H) return false;
    const std::vector<unsigned char> a = ProcessUser(GetCurrentProcess());
    const std::vector<unsigned char> b = ProcessUser(other.H);
    if (a.empty() || b.empty()) return false;
    return EqualSid(reinterpret_cast<const TOKEN_USER*>(a.data())->User.Sid,
                    reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid);
}

HWND FindMainWindow(HWND Except) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, L"TLVMAIN", nullptr)) != nullptr)
        if (w != Except) return w;
    return nullptr;
}

} // namespace

TInstanceLock::TInstanceLock() {
    FMutex = CreateMutexW(nullptr, FALSE, MutexName);
    // Without a lock (no rights, no memory) the program still runs, as it did before.
    FFirst = !FMutex || GetLastError() != ERROR_ALREADY_EXISTS;
}

TInstanceLock::~TInstanceLock() {
    if (FMutex) CloseHandle(FMutex);
}

bool SendToRunningInstance(TCommand Command, HWND Sender, DWORD WaitMs) {
    const DWORD start = GetTickCount();
    HWND target;
    while (!(target = FindMainWindow(Sender))) {
        if (GetTickCount() - start >= WaitMs) return false;
        Sleep(100);
    }
    DWORD pid = 0;
    if (GetWindowThreadProcessId(target, &pid)) AllowSetForegroundWindow(pid);
    TCommandPayload p = EncodeCommand(Command);
    COPYDATASTRUCT cd{};
    cd.dwData = CommandMagic;
    cd.cbData = sizeof p.Bytes;
    cd.lpData = p.Bytes;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(Sender),
                             reinterpret_cast<LPARAM>(&cd), SMTO_ABORTIFHUNG, 5000, &answer))
        return false;
    return answer == TRUE;
}

void QueueCommand(TLVMAIN& Form, TCommand Command) {
    Pending().emplace_back(Form.Handle(), Command);
    PostMessageW(Form.Handle(), WM_LV_RUNCOMMANDS, 0, 0);
}

bool HandleInstanceMessage(TLVMAIN& Form, TMessage& Message) {
    if (Message.Msg == WM_COPYDATA) {
        Message.Result = FALSE;
        const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam);
        if (!cd || cd->dwData != CommandMagic ||
            !TrustedSender(reinterpret_cast<HWND>(Message.WParam)))
            return true;
        const std::optional<TCommand> c = DecodeCommand(cd->lpData, cd->cbData);
        if (!c) return true;
        // Run later: the sender waits for this answer, and a wallpaper change takes a while.
        QueueCommand(Form, *c);
        Message.Result = TRUE;
        return true;
    }
    if (Message.Msg == WM_LV_RUNCOMMANDS) {
        Message.Result = 0;
        const HWND self = Form.Handle();
        auto& q = Pending();
        for (auto it = q.begin(); it != q.end();) {
            if (it->first == self) {
                const TCommand c = it->second;
                q.erase(it);
                // When this one raises, the rest still get their turn.
                PostMessageW(self, WM_LV_RUNCOMMANDS, 0, 0);
                RunCommand(Form, c);
                it = q.begin();
            } else if (!IsWindow(it->first)) {
                it = q.erase(it);
            } else {
                ++it;
            }
        }
        return true;
    }
    return false;
}

void RunCommand(TLVMAIN& Form, TCommand Command) {
    switch (Command) {
    case TCommand::Default:
    case TCommand::Show:
        Form.TaskTrayDblClick(&Form, mbLeft);
        SetForegroundWindow(Form.Handle());
        break;
    case TCommand::Next:
        Form.SetWall(&Form);
        break;
    case TCommand::Pause:
        if (!Form.ActionF->GetChecked()) Form.ActionFClick(&Form);
        break;
    case TCommand::Resume:
        if (Form.ActionF->GetChecked()) Form.ActionFClick(&Form);
        break;
    case TCommand::Previous:
        Form.PreviousWallClick(&Form);
        break;
    case TCommand::Open:
        Form.OpenPictureClick(&Form);
        break;
    case TCommand::Folder:
        Form.OpenFolderClick(&Form);
        break;
    case TCommand::Exclude:
        Form.ExcludePictureClick(&Form);
        break;
    }
}

} // namespace lv
