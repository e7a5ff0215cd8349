#pragma once
// The program's command line and the message that hands a command to the running instance.
// Portable: the Windows side (app/Instance_win.cpp) only moves these bytes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace lv {

// Default: no arguments (a second start shows the running window; a first start runs as usual).
enum class TCommand : std::uint32_t {
    Default = 0,
    Show = 1,
    Next = 2,
    Pause = 3,
    Resume = 4,
    // The picture in hand, as the tray menu has them.
    Previous = 5,
    Open = 6,
    Folder = 7,
    Exclude = 8,
};

struct TCommandLine {
    TCommand Command = TCommand::Default;
    bool Unknown = false; // an argument we do not know, or more than one argument
    std::string Argument; // the offending argument when Unknown
};

// Parses the text after the program's name (as WinMain receives it). Arguments are separated by
// blanks or tabs; double quotes group. Commands begin with "/" or "-", case does not matter.
TCommandLine ParseCommandLine(const std::string& Text);

// The message box text for an unknown argument, in the current language: UTF-8.
std::string UsageText();

// The payload of the hand-over message. Fixed size and a magic number, so the receiver rejects
// anything that is not from us before looking at the command.
inline constexpr std::uint32_t CommandMagic = 0x4C564D44; // "LVMD"
inline constexpr std::size_t CommandPayloadSize = 8;

struct TCommandPayload {
    unsigned char Bytes[CommandPayloadSize];
};

// Commands handed over and waiting for their turn, oldest first. A burst never piles up: at most
// one entry of each kind waits. A "/next" (or a show) that finds one of its kind waiting or
// running is merged into it; "/pause" and "/resume" replace whichever of the two waits, so the
// last word counts. "/previous" and "/exclude" each mean one more step back or one more picture
// excluded: they wait by count in their one entry, up to CountedCommandLimit, and run one at a
// time.
inline constexpr unsigned CountedCommandLimit = 50;

class TCommandQueue {
public:
    void Add(TCommand Command);
    // The oldest command, taken out and running until Done; empty when none waits.
    std::optional<TCommand> Take();
    void Done() { FRunning.reset(); }
    bool Empty() const { return FItems.empty(); }
    // Entries waiting: one per kind, however many times a counted one is to run.
    std::size_t Size() const { return FItems.size(); }

private:
    struct TEntry {
        TCommand Command;
        unsigned Count;
    };
    std::deque<TEntry> FItems;
    std::optional<TCommand> FRunning;
};

// How a start ends, as the program's exit status.
enum class TExitStatus : int {
    Done = 0,          // ran and was closed, or handed its command to the running instance
    NotHandedOver = 1, // a second start whose command no running instance took
    Usage = 2,         // an unknown argument: the list of commands was shown
    StartFailed = 4,   // the program could not start (its windows could not be made)
};

// The steps of a start, as the system carries them out; a test hands in its own.
class TStartSteps {
public:
    virtual ~TStartSteps() = default;
    virtual void ShowUsage() = 0;
    // Whether this is the session's first instance (it then holds the lock to the end).
    virtual bool First() = 0;
    // Hands Command to the running instance; false when none took it. Needs no window.
    virtual bool HandOver(TCommand Command) = 0;
    // Makes the application's own window: the first window of a start.
    virtual void MakeWindow() = 0;
    // Makes the main window and runs until the program ends, carrying Command out once it runs.
    virtual void Run(TCommand Command) = 0;
};

// The program's start: an unknown argument shows the usage and changes nothing; a second start
// hands its command over before it makes any window, so a system out of window resources costs
// no command; a first start runs. Whatever error reaches here ends the start with StartFailed,
// never with an uncaught exception.
TExitStatus Start(const TCommandLine& Line, TStartSteps& Steps);

TCommandPayload EncodeCommand(TCommand Command);
// Empty when Data is null, of any size but ours, of a wrong magic or an unknown command.
std::optional<TCommand> DecodeCommand(const void* Data, std::size_t Size);

} // namespace lv
