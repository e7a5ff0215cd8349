#pragma once
// One instance per user session: a later start hands its command to the running one (Windows only).
#include <windows.h>

#include "app/CommandLine.h"
#include "toolkit/Controls.h"
#include "toolkit/Handles_win.h"

class TLVMAIN;

namespace lv {

// Holds the session's instance lock for as long as it lives.
class TInstanceLock {
public:
    TInstanceLock();
    // False when another instance of this session holds the lock.
    bool First() const { return FFirst; }

private:
    tk::THandle FMutex;
    bool FFirst = false;
};

// Hands Command to the running instance's main window, waiting up to WaitMs for the window to
// appear (it may still be starting). Sender is a window of the calling process or null (a second
// start has none), passed as WM_COPYDATA asks; the receiver does not rely on it. False when no
// window took it.
bool SendToRunningInstance(TCommand Command, HWND Sender, DWORD WaitMs);

// Queues Command for the window: it runs from the application's idle work, never inside another
// handler, a change or a modal loop; a burst waits as one command of each kind (TCommandQueue).
// Errors reach the standard error box as any handler's do.
void QueueCommand(TLVMAIN& Form, TCommand Command);

// Wakes the message loop so that its idle work reaches the queued commands. It carries nothing
// and runs nothing itself: whoever posts it can make the window run only what already waits.
UINT RunCommandsMessage();

// The main window's side: true when Message was the hand-over (checked, queued) or the wake-up
// that lets the message loop reach the queued commands.
bool HandleInstanceMessage(TLVMAIN& Form, TMessage& Message);

// The command's effect: shows the window as a tray double-click, changes the wallpaper now as
// "今すぐ張り替え", or pauses or resumes the countdown (each only sets its state; resuming starts
// a countdown that stands for any reason).
void RunCommand(TLVMAIN& Form, TCommand Command);

} // namespace lv
