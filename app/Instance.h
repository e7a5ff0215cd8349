#pragma once
// One instance per user session: a later start hands its command to the running one (Windows only).
#include <windows.h>

#include "app/CommandLine.h"
#include "toolkit/Controls.h"

class TLVMAIN;

namespace lv {

// Holds the session's instance lock for as long as it lives.
class TInstanceLock {
public:
    TInstanceLock();
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;
    // False when another instance of this session holds the lock.
    bool First() const { return FFirst; }

private:
    HANDLE FMutex = nullptr;
    bool FFirst = false;
};

// Hands Command to the running instance's main window, waiting up to WaitMs for the window to
// appear (it may still be starting). Sender is a window of the calling process. False when no
// window took it.
bool SendToRunningInstance(TCommand Command, HWND Sender, DWORD WaitMs);

// Carries out Command on the window once the message loop runs (errors then reach the standard
// error box as any handler's do).
void QueueCommand(TLVMAIN& Form, TCommand Command);

// The main window's side: true when Message was the hand-over (checked, queued) or the queued
// commands' turn (run).
bool HandleInstanceMessage(TLVMAIN& Form, TMessage& Message);

// The command's effect: shows the window as a tray double-click, changes the wallpaper now as
// "今すぐ張り替え", or pauses and resumes as the tray menu does when the state differs.
void RunCommand(TLVMAIN& Form, TCommand Command);

} // namespace lv
