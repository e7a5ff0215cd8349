#include "app/CommandLine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/Language.h"
#include "sys/AnsiText.h"

namespace lv {

namespace {

// Quotes only toggle grouping and are dropped, so a"b c"d gives the one argument ab cd. An
// unclosed quote runs to the end of the text.
std::vector<std::string> SplitArguments(const std::string& Text) {
    std::vector<std::string> args;
    std::string cur;
    bool inQuotes = false, have = false;
    for (char c : Text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            // Lets "" count as an empty argument.
            have = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            if (have) args.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have) args.push_back(cur);
    return args;
}

// Shifts put the lowest byte first whatever the machine's byte order; GetU32 reads it back the
// same way.
void PutU32(unsigned char* P, std::uint32_t V) {
    for (int i = 0; i < 4; ++i) P[i] = static_cast<unsigned char>(V >> (8 * i));
}

std::uint32_t GetU32(const unsigned char* P) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | P[i];
    return v;
}

} // namespace

TCommandLine ParseCommandLine(const std::string& Text) {
    TCommandLine r;
    const std::vector<std::string> args = SplitArguments(Text);
    if (args.empty()) return r;
    if (args.size() > 1) {
        r.Unknown = true;
        r.Argument = args[1];
        return r;
    }
    const std::string& a = args[0];
    static const struct {
        const char* Name;
        TCommand Command;
    } names[] = {{"show", TCommand::Show},         {"next", TCommand::Next},
                 {"pause", TCommand::Pause},       {"resume", TCommand::Resume},
                 {"previous", TCommand::Previous}, {"open", TCommand::Open},
                 {"folder", TCommand::Folder},     {"exclude", TCommand::Exclude}};
    if (a.size() > 1 && (a[0] == '/' || a[0] == '-')) {
        const std::string name = sys::AsciiLower(a.substr(1));
        for (const auto& n : names)
            if (name == n.Name) {
                r.Command = n.Command;
                return r;
            }
    }
    r.Unknown = true;
    r.Argument = a;
    return r;
}

std::string UsageText() {
    return Text("Usage");
}

namespace {

// Commands of one kind have the same effect when they run one after the other.
int Kind(TCommand Command) {
    switch (Command) {
    case TCommand::Default:
    case TCommand::Show:
        return 0;
    case TCommand::Next:
        return 1;
    case TCommand::Pause:
    case TCommand::Resume:
        return 2;
    case TCommand::Previous:
        return 3;
    case TCommand::Open:
        return 4;
    case TCommand::Folder:
        return 5;
    case TCommand::Exclude:
        return 6;
    }
    return 7;
}

} // namespace

void TCommandQueue::Add(TCommand Command) {
    const int kind = Kind(Command);
    // Each of these does something of its own: two steps back are two.
    const bool counted = Command == TCommand::Previous || Command == TCommand::Exclude;
    // A change or a show that runs now does what this one asks.
    if (!counted && FRunning && Kind(*FRunning) == kind && kind != 2) return;
    const auto same = std::find_if(FItems.begin(), FItems.end(),
                                   [&](const TEntry& E) { return Kind(E.Command) == kind; });
    if (same != FItems.end()) {
        if (counted) {
            same->Count = std::min(same->Count + 1, CountedCommandLimit);
            return;
        }
        if (kind != 2) return;
        FItems.erase(same);
    }
    FItems.push_back({Command, 1});
}

std::optional<TCommand> TCommandQueue::Take() {
    if (FItems.empty()) return std::nullopt;
    const TCommand c = FItems.front().Command;
    if (--FItems.front().Count == 0) FItems.pop_front();
    FRunning = c;
    return c;
}

TExitStatus Start(const TCommandLine& Line, TStartSteps& Steps) {
    try {
        if (Line.Unknown) {
            Steps.ShowUsage();
            return TExitStatus::Usage;
        }
        if (!Steps.First())
            return Steps.HandOver(Line.Command) ? TExitStatus::Done : TExitStatus::NotHandedOver;
        Steps.MakeWindow();
        Steps.Run(Line.Command);
        return TExitStatus::Done;
    } catch (...) {
        // Nothing is left to report it with: a window could not be made.
        return TExitStatus::StartFailed;
    }
}

TCommandPayload EncodeCommand(TCommand Command) {
    TCommandPayload p{};
    PutU32(p.Bytes, CommandMagic);
    PutU32(p.Bytes + 4, static_cast<std::uint32_t>(Command));
    return p;
}

std::optional<TCommand> DecodeCommand(const void* Data, std::size_t Size) {
    if (!Data || Size != CommandPayloadSize) return std::nullopt;
    const auto* b = static_cast<const unsigned char*>(Data);
    if (GetU32(b) != CommandMagic) return std::nullopt;
    const std::uint32_t c = GetU32(b + 4);
    // Exclude must stay the highest value of TCommand, or commands added after it are rejected
    // here.
    if (c > static_cast<std::uint32_t>(TCommand::Exclude)) return std::nullopt;
    return static_cast<TCommand>(c);
}

} // namespace lv
