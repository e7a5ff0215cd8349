#include "app/Instance.h"

#include <vector>

#include "app/Main.h"
#include "toolkit/Forms.h"

namespace lv {

namespace {

// "Local\" keeps the lock to this logon session.
constexpr wchar_t MutexName[] = L"Local\\Lorvandel.Instance";

struct TWaiting {
    HWND Window;
    TCommandQueue Commands;
};

// The commands waiting, each window's apart.
std::vector<TWaiting>& Waiting() {
    static std::vector<TWaiting> waiting;
    return waiting;
}

TCommandQueue& QueueOf(HWND Window) {
    auto& all = Waiting();
    std::erase_if(all, [](const TWaiting& W) { return !IsWindow(W.Window); });
    for (TWaiting& w : all)
        if (w.Window == Window) return w.Commands;
    return all.emplace_back(TWaiting{Window, {}}).Commands;
}

// Wakes the loop for every window that has commands waiting.
void WakeWaiting() {
    for (const TWaiting& w : Waiting())
        if (!w.Commands.Empty()) PostMessageW(w.Window, RunCommandsMessage(), 0, 0);
}

// The idle work: one command, then back to the loop, which dispatches what came meanwhile and
// comes here again. Nothing is beneath it, so a change never runs inside another.
void RunOneWaiting() {
    HWND window = nullptr;
    TCommand command{};
    for (TWaiting& w : Waiting()) {
        if (w.Commands.Empty() || !IsWindow(w.Window)) continue;
        window = w.Window;
        command = *w.Commands.Take();
        break;
    }
    if (!window) return;
    if (auto* form = dynamic_cast<TLVMAIN*>(TWinControl::FromHandle(window))) {
        // Its error box belongs to the command: what comes while it is up merges into it too.
        try {
            RunCommand(*form, command);
        } catch (...) {
            Application->HandleException(form);
        }
    }
    if (IsWindow(window)) QueueOf(window).Done();
    // What waits now (also what came while this one ran) gets the loop's next turn.
    WakeWaiting();
}

HWND FindMainWindow(HWND Except) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, L"TLVMAIN", nullptr)) != nullptr)
        if (w != Except) return w;
    return nullptr;
}

} // namespace

UINT RunCommandsMessage() {
    // Registered, so it is no message of another program's that lands in the same number; a
    // window's private range (WM_APP to 0xBFFF) when registering fails.
    static const UINT message = [] {
        const UINT m = RegisterWindowMessageW(L"Lorvandel.RunCommands");
        return m ? m : static_cast<UINT>(WM_APP + 0x4C);
    }();
    return message;
}

TInstanceLock::TInstanceLock() : FMutex(CreateMutexW(nullptr, FALSE, MutexName)) {
    // Without a lock (no rights, no memory) the program still runs, as it did before.
    FFirst = !FMutex || GetLastError() != ERROR_ALREADY_EXISTS;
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
    static const bool hooked = [] {
        static const char key = 0;
        Application->HookIdle(&key, RunOneWaiting);
        return true;
    }();
    (void)hooked;
    QueueOf(Form.Handle()).Add(Command);
    PostMessageW(Form.Handle(), RunCommandsMessage(), 0, 0);
}

bool HandleInstanceMessage(TLVMAIN& Form, TMessage& Message) {
    if (Message.Msg == WM_COPYDATA) {
        // Window messages do not tell who sent them (wParam is whatever the sender put there):
        // the bytes are all that is checked. The commands do nothing a click on the window or
        // its tray menu could not do.
        Message.Result = FALSE;
        const auto* cd = reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam);
        if (!cd || cd->dwData != CommandMagic) return true;
        const std::optional<TCommand> c = DecodeCommand(cd->lpData, cd->cbData);
        if (!c) return true;
        // Run later: the sender waits for this answer, and a wallpaper change takes a while.
        QueueCommand(Form, *c);
        Message.Result = TRUE;
        return true;
    }
    if (Message.Msg == RunCommandsMessage()) {
        Message.Result = 0;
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
        Form.PauseCountdown();
        break;
    case TCommand::Resume:
        Form.ResumeCountdown();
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
