#pragma once
// One wallpaper change, whoever asks for it (the countdown, the buttons, the tray menu, a second
// start's command, a change of the screens): the selection's tries, the pictures skipped, the
// balloon when every try failed, and the record of the picture in hand. Portable: what needs the
// window or the system comes through TChangeHost, which the window implements.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Extended.h"
#include "app/InHand.h"
#include "app/PictureNames.h"
#include "app/Selection.h"

namespace lv {

// What a change asks of the window and the system.
class TChangeHost {
public:
    virtual ~TChangeHost() = default;
    // The selection's input as the controls give it, but for the file list, the last wallpaper
    // and the pictures passed over, which the change fills in.
    virtual void FillInput(TSelectionInput& Input) = 0;
    // The file list's entries, and a number that moves whenever they change (never 0).
    virtual std::uint64_t ListVersion() = 0;
    virtual std::vector<std::string> ListEntries() = 0;
    virtual bool SkipsUnreadable() = 0;
    // HKEY_CURRENT_USER; also used on the read-ahead's thread.
    virtual std::unique_ptr<sys::TRegKey> CurrentUserKey() = 0;
    // One try: decodes Name and writes the wallpaper file when needed. True with the file the
    // desktop should show; false with the picture's failure when it is skipped.
    virtual bool MakeWallpaper(const std::string& Name, TPictureKind Kind, std::string& Wallpaper,
                               std::string& Failure) = 0;
    // Hands File to the desktop; raises when the system refuses it.
    virtual void SetDeskWallpaper(const std::string& File) = 0;
    // The skipped list changed; every try of a change failed (Failure: the last reason); the
    // picture in hand changed.
    virtual void SkippedChanged() = 0;
    virtual void AllTriesFailed(const std::string& Failure) = 0;
    virtual void PictureInHandChanged() = 0;
    // Lets the window handle what waits after a change.
    virtual void ProcessMessages() = 0;
    // Runs Work beside the window's thread (the read-ahead); by default on a detached thread.
    // Raises std::system_error when no thread can be had.
    virtual void RunAside(std::function<void()> Work);
    // A file's size and time stamp, by default the file system's; none when it is not there.
    virtual std::optional<TFileStamp> Stamp(const std::string& Name) { return FileStamp(Name); }
};

// A picture per monitor being composed: Draw puts a picture in the place of monitor Index, as
// one try of the change; false with the picture's failure when it is skipped.
class TMonitorPictures {
public:
    virtual ~TMonitorPictures() = default;
    virtual bool Draw(std::size_t Index, const std::string& Name, TPictureKind Kind,
                      std::string& Failure) = 0;
};

class TChange {
public:
    // LastWall and ForcedName are the window's FLastWall and FForcedName; the skip log and the
    // recent wallpapers are the window's too.
    TChange(TChangeHost& Host, std::string& LastWall, std::string& ForcedName, TSkipLog& SkipLog,
            TRecentWalls& Recent);

    // Reads the folder and the history ahead, beside the window, for the first change; nothing
    // when there is nothing worth reading (a list outside the no-repeat mode).
    void ReadAhead();
    // One selection, as the design's GetFileName: the forced pick, else the next picture.
    // Offered, when given, receives the candidates the pick was made among.
    std::string Select(std::vector<std::string>* Offered = nullptr);

    // The design's change: up to ten selections until one differs from the last wallpaper;
    // when skipping, a picture that cannot be read costs its try and the next is chosen, and a
    // picture skipped before is passed over, as if excluded, until its file's size or time
    // stamp changes. False when every try failed, or when only pictures passed over were left
    // (the balloon has told the user; the wallpaper stays).
    bool ChangeNow();
    // Puts Name up as the wallpaper; false when it was skipped.
    bool PutUp(const std::string& Name);

    // Judges a per-monitor try's pick (monitor Index, the picture); a pick it refuses costs its
    // try, and when none of the tries passes, the last is taken. Empty: every pick passes.
    std::function<bool(std::size_t Index, const std::string& Name)> PreferForMonitor;
    // A picture for each of Count monitors, in turn, each with up to ten tries of its own: one
    // other than the last wallpaper and, while the candidates hold others, one that no monitor
    // before it shows. Keep holds pictures to show again, by monitor. The pictures, or none when
    // every try of a monitor failed (the balloon has told the user).
    std::optional<std::vector<std::string>> PickPerMonitor(std::size_t Count,
                                                           const std::vector<std::string>& Keep,
                                                           TMonitorPictures& Pictures);
    // The end of a change that made File: handed to the desktop, the picture in hand recorded
    // (among the recent wallpapers when Recent), and the messages that waited handled.
    void Show(const std::string& File, bool Recent);

    TRandomSource& Random() { return FRandom; }

private:
    TSelectionInput Input();
    // Ten tries' selection: the first name that differs from the last wallpaper (and that Again
    // does not send back), counting Tries down. False when only pictures passed over were left
    // (the balloon has told the user).
    bool Choose(std::string& Name, int& Tries, std::vector<std::string>* Offered,
                const std::function<bool(const std::string&)>& Again);
    void Skip(const std::string& Name, const std::string& Failure);
    // At the start of a change: the skipped pictures whose files have not changed since.
    void FindPassedOver();
    // The read-ahead's selector when its result is used by Input's selection; waits only then.
    void TakeReadAhead(const TSelectionInput& Input);

    TChangeHost& FHost;
    std::string& FLastWall;
    std::string& FForcedName;
    TSkipLog& FSkipLog;
    TRecentWalls& FRecent;
    // One generator for every pick of the run, seeded from the clock once.
    TRandomSource FRandom;
    TSelector FSelector;
    // The read-ahead, and what it was read for.
    std::future<std::unique_ptr<TSelector>> FReadAhead;
    TSelectionInput FReadAheadFor;
    // A copy of the file list's entries, for the list's version FListFor (0: none).
    std::vector<std::string> FList;
    std::uint64_t FListFor = 0;
    // Each skipped picture's file as it was when it failed (none: it was not there), and the
    // ones passed over in this change.
    std::map<std::string, std::optional<TFileStamp>> FSkippedStamps;
    std::vector<std::string> FPassedOver;
};

} // namespace lv
