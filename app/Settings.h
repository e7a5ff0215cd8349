#pragma once
// The settings store: everything the program keeps between runs, in one key of the current
// user's registry, read into the main window once at start and written back when it closes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sys/Registry.h"
#include "toolkit/Registry.h"

namespace lv {

inline constexpr const char* StoreKey = "SOFTWARE\\Varnholt\\Lorvandel";
inline constexpr const char* ViewerKey = "SOFTWARE\\Halvardo\\Susie\\Plug-in";
inline constexpr const char* HistorySection = "History";
// FLastWall before the first change.
inline constexpr const char* UnknownWall = "*unknown*";

// The controls and fields of the main window that the store reads and writes. The setters
// behave like the controls: a check box whose state changes raises its click handler; a mode
// radio button that becomes selected turns the other three off and raises its click handler
// (RRandomClick for RRandom, RDOWN and RUP; RRandom2 has none); the menu check mark raises
// nothing.
class TSettingsView {
public:
    virtual ~TSettingsView() = default;

    virtual int GetTop() = 0; // the window's position
    virtual void SetTop(int Value) = 0;
    virtual int GetLeft() = 0;
    virtual void SetLeft(int Value) = 0;

    virtual bool GetIsDir() = 0; // check box IsDir (IsDirClick)
    virtual void SetIsDir(bool Value) = 0;
    virtual std::string GetDirName() = 0; // edit DirName
    virtual void SetDirName(const std::string& Value) = 0;

    virtual std::vector<std::string> GetListEntries() = 0; // list box ListBox
    virtual void AddListEntry(const std::string& Entry) = 0;

    virtual std::int16_t GetInterval() = 0; // position of UpDown, minutes
    virtual void SetInterval(std::int16_t Value) = 0;

    virtual bool GetRRandom() = 0; // the four mode radio buttons
    virtual void SetRRandom(bool Value) = 0;
    virtual bool GetRRandom2() = 0;
    virtual void SetRRandom2(bool Value) = 0;
    virtual bool GetRUp() = 0;
    virtual void SetRUp(bool Value) = 0;
    virtual bool GetRDown() = 0;
    virtual void SetRDown(bool Value) = 0;

    virtual std::string GetLastWall() = 0; // FLastWall
    virtual void SetLastWall(const std::string& Value) = 0;

    virtual bool GetMore256() = 0; // check boxes more256, ForceSize, IconBoot
    virtual void SetMore256(bool Value) = 0;
    virtual bool GetForceSize() = 0;
    virtual void SetForceSize(bool Value) = 0;
    virtual bool GetIconBoot() = 0;
    virtual void SetIconBoot(bool Value) = 0;

    virtual bool GetPaused() = 0; // check mark of the menu item ActionF
    virtual void SetPaused(bool Value) = 0;

    virtual std::int16_t GetFWidth() = 0; // positions of UpDown2 and UpDown3
    virtual void SetFWidth(std::int16_t Value) = 0;
    virtual std::int16_t GetFHeight() = 0;
    virtual void SetFHeight(std::int16_t Value) = 0;
    virtual void SetFWidthMax(int Value) = 0; // their maxima
    virtual void SetFHeightMax(int Value) = 0;

    virtual int ScreenWidth() = 0; // the primary monitor's pixels
    virtual int ScreenHeight() = 0;
    virtual int WidestMonitor() = 0; // the largest width and height among all monitors
    virtual int TallestMonitor() = 0;

    virtual int GetActivePage() = 0; // 1, 2 or 3 for TabSheet1..3
    virtual void SetActivePage(int Page) = 0;
};

// Whether a file of that name exists; the load drops list entries whose file is gone.
using TFileExists = std::function<bool(const std::string&)>;

// Reads every setting into the view, in the order that makes the controls' side effects come
// out right. A value that is missing or cannot be read gives its default. A value of the
// wrong kind gives its default too and the load goes on; then the first such error is raised
// as ERegistryException. A store key that cannot be opened or created raises at once.
void LoadSettings(sys::TRegKey& Root, TSettingsView& View, const TFileExists& FileExists);
// Writes every setting from the view.
void SaveSettings(sys::TRegKey& Root, TSettingsView& View);

// The indices i below Count of the values Prefix + i that Section holds (in decimal without
// leading zeros, the prefix in any letter case), in ascending order: how a counted list is read.
std::vector<int> StoredIndices(TRegIniFile& Store, const std::string& Section,
                               const std::string& Prefix, int Count);

// The history of the no-repeat mode, on an open store.
bool IsShown(TRegIniFile& Store, const std::string& Path);
void MarkShown(TRegIniFile& Store, const std::string& Path);
void EraseHistory(TRegIniFile& Store);

// What the click handler of RRandom, RDOWN and RUP does: opens the store and erases the
// history, so that a return to the no-repeat mode starts a new cycle.
void RRandomClick(sys::TRegKey& Root);

// The outside image viewer's plug-in folder; empty when it has none.
std::string ReadViewerPluginPath(sys::TRegKey& Root);

} // namespace lv
