// The page "動作": its settings kept in FBehaviour as the controls change, start with Windows
// through the Run key, the keys that work anywhere, and the tray's exit.
#include <windows.h>

#include <algorithm>

#include "app/Instance.h"
#include "app/Main.h"
#include "toolkit/Text.h"

namespace {

// The hotkeys' ids on the window, in the order of the page's fields.
constexpr int HotkeyIds[3] = {1, 2, 3};

std::string OwnPath() {
    std::wstring buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    buf.resize(n < buf.size() ? n : 0);
    return WideToUtf8(buf);
}

const std::wstring& RunKey() {
    static const std::wstring key = Utf8ToWide(lv::RunKeyPath);
    return key;
}

const std::wstring& RunName() {
    static const std::wstring name = Utf8ToWide(lv::RunValueName);
    return name;
}

// The Run value's text; empty when it is missing, not a plain string, or too long to be ours.
std::string ReadRunValue() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey().c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return {};
    std::string result;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, RunName().c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size <= (lv::MaxRunValue + 1) * sizeof(wchar_t)) {
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, RunName().c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &got) == ERROR_SUCCESS &&
            type == REG_SZ) {
            text.resize(got / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            result = WideToUtf8(text);
        }
    }
    RegCloseKey(key);
    return result;
}

// Writes the value as a plain string, whatever kind it was before.
void WriteRunValue(const std::string& Value) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RunKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring text = Utf8ToWide(Value);
    RegSetValueExW(key, RunName().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void DeleteRunValue() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, RunName().c_str());
    RegCloseKey(key);
}

// A long or hostile entry is shown in part only.
std::string Shown(const std::string& Entry) {
    constexpr std::size_t most = 16;
    if (Entry.size() <= most) return Entry;
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(Entry[cut]) & 0xC0) == 0x80) --cut;
    return Entry.substr(0, cut) + "...";
}

} // namespace

void TLVMAIN::SetBehaviourSettings(const lv::TBehaviourSettings& Settings) {
    FSettingBehaviour = true;
    HotkeyNext->SetValue(Settings.HotkeyNext);
    HotkeyPrevious->SetValue(Settings.HotkeyPrevious);
    HotkeyPause->SetValue(Settings.HotkeyPause);
    HoldFullScreen->SetChecked(Settings.HoldFullScreen);
    HoldOnBattery->SetChecked(Settings.HoldOnBattery);
    HoldLocked->SetChecked(Settings.HoldLocked);
    Times->SetText(lv::FormatTimesOfDay(Settings.Times));
    TimesAndInterval->SetChecked(Settings.TimesAndInterval);
    MatchOrientation->SetChecked(Settings.MatchOrientation);
    FSettingBehaviour = false;
    FBehaviour = Settings;
    RegisterHotkeys();
    ScheduleChanged();
}

void TLVMAIN::BehaviourChanged() {
    if (FSettingBehaviour) return;
    lv::TBehaviourSettings s;
    const auto key = [](const THotKey* Field) {
        const std::uint16_t v = Field->GetValue();
        return lv::IsValidHotkey(v) ? v : std::uint16_t{0};
    };
    s.HotkeyNext = key(HotkeyNext);
    s.HotkeyPrevious = key(HotkeyPrevious);
    s.HotkeyPause = key(HotkeyPause);
    s.HoldFullScreen = HoldFullScreen->GetChecked();
    s.HoldOnBattery = HoldOnBattery->GetChecked();
    s.HoldLocked = HoldLocked->GetChecked();
    s.Times = lv::ParseTimesOfDay(Times->GetText()).Times;
    s.TimesAndInterval = TimesAndInterval->GetChecked();
    s.MatchOrientation = MatchOrientation->GetChecked();
    const bool keys = s.HotkeyNext != FBehaviour.HotkeyNext ||
                      s.HotkeyPrevious != FBehaviour.HotkeyPrevious ||
                      s.HotkeyPause != FBehaviour.HotkeyPause;
    FBehaviour = s;
    if (keys)
        RegisterHotkeys();
    else
        ShowBehaviourNotes();
    ScheduleChanged();
}

void TLVMAIN::RegisterHotkeys() {
    const std::uint16_t keys[3] = {FBehaviour.HotkeyNext, FBehaviour.HotkeyPrevious,
                                   FBehaviour.HotkeyPause};
    for (int i = 0; i < 3; ++i) {
        UnregisterHotKey(Handle(), HotkeyIds[i]);
        FHotkeyTaken[i] =
            keys[i] != 0 &&
            !RegisterHotKey(Handle(), HotkeyIds[i], lv::HotkeyModifiers(keys[i]) | MOD_NOREPEAT,
                            lv::HotkeyKey(keys[i]));
    }
    ShowBehaviourNotes();
}

void TLVMAIN::ShowBehaviourNotes() {
    TLabel* notes[3] = {HotkeyNextNote, HotkeyPreviousNote, HotkeyPauseNote};
    for (int i = 0; i < 3; ++i)
        notes[i]->SetCaption(FHotkeyTaken[i] ? lv::Text("Hotkey.Taken") : std::string());
    const lv::TTimesOfDay times = lv::ParseTimesOfDay(Times->GetText());
    std::string message;
    if (!times.Bad.empty()) {
        message = lv::Text("Times.Bad");
        const std::size_t shown = std::min<std::size_t>(times.Bad.size(), 3);
        for (std::size_t i = 0; i < shown; ++i) message += (i ? ", " : "") + Shown(times.Bad[i]);
        if (times.Bad.size() > shown) message += ", ...";
    } else if (times.TooMany) {
        message = lv::Text("Times.TooMany");
    }
    TimesMessage->SetCaption(message);
}

bool TLVMAIN::HandleHotkey(TMessage& Message) {
    if (Message.Msg != WM_HOTKEY) return false;
    Message.Result = 0;
    switch (static_cast<int>(Message.WParam)) {
    case HotkeyIds[0]:
        lv::QueueCommand(*this, lv::TCommand::Next);
        break;
    case HotkeyIds[1]:
        lv::QueueCommand(*this, lv::TCommand::Previous);
        break;
    case HotkeyIds[2]:
        // Decided by the state shown as the key is pressed.
        lv::QueueCommand(*this, ActionF->GetChecked() ? lv::TCommand::Resume : lv::TCommand::Pause);
        break;
    default:
        break;
    }
    return true;
}

void TLVMAIN::ShowStartWithWindows() {
    const bool ours = lv::RunValueIsOurs(ReadRunValue(), OwnPath());
    FSettingBehaviour = true;
    StartWithWindows->SetChecked(ours);
    FSettingBehaviour = false;
}

void TLVMAIN::StartWithWindowsClick(TObject*) {
    if (FSettingBehaviour) return;
    if (!StartWithWindows->GetChecked())
        DeleteRunValue();
    else if (const std::string own = OwnPath(); !own.empty())
        WriteRunValue(lv::RunCommandFor(own));
    // What the key holds now, also when it could not be written.
    ShowStartWithWindows();
}

void TLVMAIN::FollowMovedProgram() {
    const std::string own = OwnPath();
    if (!own.empty() && lv::RunValueNamesMovedProgram(ReadRunValue(), own))
        WriteRunValue(lv::RunCommandFor(own));
}

void TLVMAIN::ExitProgramClick(TObject*) {
    Close();
}
