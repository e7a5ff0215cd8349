// The 64-bit program's 32-bit plug-in helper. Started by the program with the handles it may
// use on its command line; serves 32-bit plug-ins until the program ends or lets it go.
#include <windows.h>

#include "plugins/SpiShared_win.h"

namespace {

// A plug-in that crashes ends this process quietly: no error box, no debugger.
LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 0xC0000005u);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&EndQuietly);
    const auto handles = plugins::ParseHelperCommandLine(GetCommandLineW());
    if (!handles) return 1;
    return plugins::RunSpiHelper(*handles);
}
