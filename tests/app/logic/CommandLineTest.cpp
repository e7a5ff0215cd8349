// The command line and the bytes that hand a command to the running instance.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"

using lv::TCommand;

// Blank text, tabs included, means Default and is not an error. Upper and lower case count as the
// same, "-" works like "/", and spaces or quotes around the argument are dropped before it is
// compared.
TEST(CommandLine, KnownCommandsInAnySpelling) {
    const struct {
        const char* Text;
        TCommand Command;
    } cases[] = {
        {"", TCommand::Default},           {"   \t ", TCommand::Default},
        {"/show", TCommand::Show},         {"/next", TCommand::Next},
        {"/pause", TCommand::Pause},       {"/resume", TCommand::Resume},
        {"  /NEXT  ", TCommand::Next},     {"-Pause", TCommand::Pause},
        {"\"/resume\"", TCommand::Resume}, {"/previous", TCommand::Previous},
        {"/OPEN", TCommand::Open},         {"-folder", TCommand::Folder},
        {"/Exclude", TCommand::Exclude},
    };
    for (const auto& c : cases) {
        const lv::TCommandLine r = lv::ParseCommandLine(c.Text);
        EXPECT_FALSE(r.Unknown) << "[" << c.Text << "]";
        EXPECT_EQ(r.Command, c.Command) << "[" << c.Text << "]";
    }
}

// With two arguments the second is the one named: "/ne xt" gives "xt", although "/ne" is no
// command either. Quotes keep "/next now" together as one argument and are not part of the
// reported text. An empty pair of quotes is still an argument, so it is unknown with an empty
// Argument; callers have to test Unknown, not whether Argument is empty.
TEST(CommandLine, AnythingElseIsUnknownAndNamesTheArgument) {
    const struct {
        const char* Text;
        const char* Argument;
    } cases[] = {
        {"next", "next"},
        {"/", "/"},
        {"/nextt", "/nextt"},
        {"/ne xt", "xt"},
        {"/next /pause", "/pause"},
        {"\"\"", ""},
        {"\"/next now\"", "/next now"},
        {"C:\\pic.bmp", "C:\\pic.bmp"},
    };
    for (const auto& c : cases) {
        const lv::TCommandLine r = lv::ParseCommandLine(c.Text);
        EXPECT_TRUE(r.Unknown) << "[" << c.Text << "]";
        EXPECT_EQ(r.Argument, c.Argument) << "[" << c.Text << "]";
    }
}

TEST(CommandLine, UsageListsEveryCommand) {
    const std::string u = lv::UsageText();
    for (const char* c :
         {"/show", "/next", "/pause", "/resume", "/previous", "/open", "/folder", "/exclude"})
        EXPECT_NE(u.find(c), std::string::npos) << c;
}

// Default has to survive the trip as well, so a decoded Default must stay distinct from the empty
// result for refused bytes.
TEST(CommandPayload, RoundTripsEveryCommand) {
    for (TCommand c :
         {TCommand::Default, TCommand::Show, TCommand::Next, TCommand::Pause, TCommand::Resume,
          TCommand::Previous, TCommand::Open, TCommand::Folder, TCommand::Exclude}) {
        const lv::TCommandPayload p = lv::EncodeCommand(c);
        EXPECT_EQ(lv::DecodeCommand(p.Bytes, sizeof p.Bytes), c);
    }
}

TEST(CommandPayload, RejectsWhatIsNotOurs) {
    lv::TCommandPayload p = lv::EncodeCommand(TCommand::Next);
    EXPECT_FALSE(lv::DecodeCommand(nullptr, sizeof p.Bytes));
    EXPECT_FALSE(lv::DecodeCommand(p.Bytes, sizeof p.Bytes - 1));
    // The first bytes are an intact payload, so only the length can make this fail: the size must
    // match exactly, not merely be large enough.
    unsigned char longer[lv::CommandPayloadSize + 1] = {};
    std::memcpy(longer, p.Bytes, sizeof p.Bytes);
    EXPECT_FALSE(lv::DecodeCommand(longer, sizeof longer));

    lv::TCommandPayload badMagic = p;
    // One flipped bit in the first byte is enough for a refusal, even though the command itself is
    // still valid.
    badMagic.Bytes[0] ^= 1;
    EXPECT_FALSE(lv::DecodeCommand(badMagic.Bytes, sizeof badMagic.Bytes));

    lv::TCommandPayload badCommand = p;
    // The command number starts at byte 4, after the magic; 9 is not the number of a command.
    badCommand.Bytes[4] = 9;
    EXPECT_FALSE(lv::DecodeCommand(badCommand.Bytes, sizeof badCommand.Bytes));
    badCommand.Bytes[4] = 2;
    // Read as a little-endian number this is 0x80000002, so a decoder looking at byte 4 alone
    // would take it for command 2.
    badCommand.Bytes[7] = 0x80; // a huge number whose low byte is a valid command
    EXPECT_FALSE(lv::DecodeCommand(badCommand.Bytes, sizeof badCommand.Bytes));
}

namespace {

// Takes commands until the queue is empty and returns them in the order they came out. Done
// follows each Take, because a command still marked as running would swallow later ones of its
// kind.
std::vector<TCommand> Drain(lv::TCommandQueue& Q) {
    std::vector<TCommand> out;
    while (auto c = Q.Take()) {
        out.push_back(*c);
        Q.Done();
    }
    return out;
}

} // namespace

TEST(CommandQueue, ABurstWaitsAsOneCommandOfEachKind) {
    lv::TCommandQueue q;
    for (int i = 0; i < 1000; ++i) q.Add(TCommand::Next);
    EXPECT_EQ(q.Size(), 1u);
    EXPECT_EQ(Drain(q), std::vector<TCommand>{TCommand::Next});
    EXPECT_FALSE(q.Take());

    // Shows merge, the run state's last word counts, and the order of first arrival stays.
    for (int i = 0; i < 100; ++i) {
        q.Add(TCommand::Show);
        q.Add(TCommand::Default);
        q.Add(TCommand::Pause);
        q.Add(TCommand::Next);
        // Resume removes the waiting Pause and goes to the end instead of taking its place. That
        // is why Next comes before Resume below, although Pause was added before Next. Default
        // merges into the waiting Show.
        q.Add(TCommand::Resume);
    }
    EXPECT_EQ(Drain(q), (std::vector<TCommand>{TCommand::Show, TCommand::Next, TCommand::Resume}));

    // While one runs, more of its kind are merged into it; once done, the next one waits again.
    q.Add(TCommand::Next);
    EXPECT_EQ(q.Take(), TCommand::Next);
    q.Add(TCommand::Next);
    q.Add(TCommand::Pause);
    q.Add(TCommand::Next);
    // Only Pause waits: both Next commands went into the running one, and Size does not count the
    // one that runs.
    EXPECT_EQ(q.Size(), 1u);
    q.Done();
    q.Add(TCommand::Next);
    EXPECT_EQ(Drain(q), (std::vector<TCommand>{TCommand::Pause, TCommand::Next}));
}

// Two "/previous" are two steps back and two "/exclude" two pictures excluded, also when one
// arrives while another runs; a burst of them is bounded, and "/next" still merges.
TEST(CommandQueue, StepsBackAndExclusionsWaitByCount) {
    lv::TCommandQueue q;
    q.Add(TCommand::Previous);
    q.Add(TCommand::Next);
    q.Add(TCommand::Previous);
    q.Add(TCommand::Exclude);
    q.Add(TCommand::Next);
    q.Add(TCommand::Exclude);
    EXPECT_EQ(q.Size(), 3u);
    EXPECT_EQ(Drain(q),
              (std::vector<TCommand>{TCommand::Previous, TCommand::Previous, TCommand::Next,
                                     TCommand::Exclude, TCommand::Exclude}));

    EXPECT_EQ((q.Add(TCommand::Exclude), q.Take()), TCommand::Exclude);
    q.Add(TCommand::Exclude); // while the first runs
    q.Done();
    EXPECT_EQ(Drain(q), std::vector<TCommand>{TCommand::Exclude});

    for (int i = 0; i < 100000; ++i) q.Add(TCommand::Previous);
    EXPECT_EQ(Drain(q), std::vector<TCommand>(lv::CountedCommandLimit, TCommand::Previous));
}

namespace {

// A start's steps as they are taken, each of which may fail as a system out of windows does.
struct TFakeStart : lv::TStartSteps {
    bool IsFirst = true, Taken = true, WindowFails = false, RunFails = false;
    std::vector<std::string> Steps;
    void ShowUsage() override { Steps.push_back("usage"); }
    bool First() override {
        Steps.push_back("first");
        return IsFirst;
    }
    bool HandOver(TCommand C) override {
        Steps.push_back("hand over " + std::to_string(static_cast<int>(C)));
        return Taken;
    }
    void MakeWindow() override {
        Steps.push_back("window");
        if (WindowFails) throw std::runtime_error("Error creating window TApplication");
    }
    void Run(TCommand C) override {
        Steps.push_back("run " + std::to_string(static_cast<int>(C)));
        if (RunFails) throw std::runtime_error("Error creating window TLVMAIN");
    }
};

} // namespace

// A second start hands its command over before it makes any window, so none of its windows can
// cost the command; whatever fails ends the start with its status, not with an exception.
TEST(Start, ASecondStartHandsOverBeforeAnyWindowAndEveryFailureHasItsStatus) {
    using S = lv::TExitStatus;
    const struct {
        const char* Args;
        bool First, Taken, WindowFails, RunFails;
        S Status;
        std::vector<std::string> Steps;
    } cases[] = {
        {"/next", false, true, true, true, S::Done, {"first", "hand over 2"}},
        {"/exclude", false, false, true, true, S::NotHandedOver, {"first", "hand over 8"}},
        {"", true, true, false, false, S::Done, {"first", "window", "run 0"}},
        {"/pause", true, true, true, false, S::StartFailed, {"first", "window"}},
        {"/pause", true, true, false, true, S::StartFailed, {"first", "window", "run 3"}},
        {"/nonsense", true, true, true, true, S::Usage, {"usage"}},
    };
    for (const auto& c : cases) {
        TFakeStart steps;
        steps.IsFirst = c.First;
        steps.Taken = c.Taken;
        steps.WindowFails = c.WindowFails;
        steps.RunFails = c.RunFails;
        EXPECT_EQ(lv::Start(lv::ParseCommandLine(c.Args), steps), c.Status) << c.Args;
        EXPECT_EQ(steps.Steps, c.Steps) << c.Args;
    }
    EXPECT_EQ(static_cast<int>(S::StartFailed), 4);
}
