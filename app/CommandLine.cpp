#include "app/CommandLine.h"

#include <cstring>
#include <vector>

namespace lv {

namespace {

std::vector<std::string> SplitArguments(const std::string& Text) {
    std::vector<std::string> args;
    std::string cur;
    bool inQuotes = false, have = false;
    for (char c : Text) {
        if (c == '"') {
            inQuotes = !inQuotes;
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

std::string Lower(std::string S) {
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return S;
}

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
        const std::string name = Lower(a.substr(1));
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
    return "Lorvandel [/show | /next | /pause | /resume | /previous | /open | /folder | "
           "/exclude]\n\n"
           "(なし)\t設定画面を表示します / shows the window\n"
           "/show\t設定画面を表示します / shows the window\n"
           "/next\t今すぐ張り替えます / changes the wallpaper now\n"
           "/pause\t動作を一時停止します / pauses the countdown\n"
           "/resume\t動作を再開します / resumes the countdown\n"
           "/previous\t前の壁紙に戻します / goes back to the previous wallpaper\n"
           "/open\t今の画像を開きます / opens the current picture\n"
           "/folder\t今の画像のフォルダを開きます / shows the current picture in its folder\n"
           "/exclude\t今の画像を今後使いません / never uses the current picture again";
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
    if (c > static_cast<std::uint32_t>(TCommand::Exclude)) return std::nullopt;
    return static_cast<TCommand>(c);
}

} // namespace lv
