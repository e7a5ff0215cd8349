/*
 * Keeps keys as a tree of shared nodes, and each open key is a thin handle on one node, so handles
 * on the same key see each other's writes at once. Both the handles and the direct-access calls
 * resolve a path through one walk and find names by their folded form. Deletion, denials and write
 * times are marks on the nodes, which the operations test before they touch any data. One
 * process-wide lock is taken at the start of each operation that reads or changes the tree; the
 * helpers take none and rely on their caller holding it.
 */
#include "sys/RegistryMemory.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "sys/AnsiText.h"

namespace sys {

namespace {

// One lock for every registry in memory: a test's program reads ahead on another thread.
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

// Names are UTF-8: the ASCII letters are folded, every other character is compared as it is.
std::string FoldCase(const std::string& s) {
    return AsciiUpper(s);
}

// Empty parts are dropped, so leading, doubled and trailing separators don't matter: "\A\\B\"
// gives A and B. An empty path gives no parts, which makes Walk return its starting node.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string has unspecified contents, so it is emptied before the next part
            // is gathered.
            part.clear();
        } else {
            part += path[i];
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

} // namespace

struct TMemoryRegistry::TNode {
    // Keyed by the folded name; the original spelling is kept beside the data.
    std::map<std::string, std::shared_ptr<TNode>> Keys;
    std::map<std::string, std::pair<std::string, TRegData>> Values;
    // Set once the key is out of the tree; an open handle still owns the node and learns of the
    // deletion here.
    bool Deleted = false;
    bool WritesDenied = false;
    bool ReadsDenied = false;
    std::set<std::string> UnreadableValues; // folded names
    std::uint64_t Modified = 0;             // the last write's tick
};

namespace {

using TNode = TMemoryRegistry::TNode;

// One tick per write anywhere, so a key's last write time always moves when it is written.
std::uint64_t Tick() {
    // Not atomic: callers must hold Lock().
    static std::uint64_t clock = 0;
    return ++clock;
}

// Marks the whole subtree, because a handle may be open on any key in it. A key made later at the
// same path is a new node, so old handles go on answering regKeyDeleted.
void MarkDeleted(TNode& node) {
    node.Deleted = true;
    for (auto& [name, child] : node.Keys) MarkDeleted(*child);
}

// The mark is copied to the keys that exist now. Later ones need no copy, since Walk creates
// nothing below a marked key.
void DenyBelow(TNode& node) {
    node.WritesDenied = true;
    for (auto& [name, child] : node.Keys) DenyBelow(*child);
}

// Walks Path below node; creates missing keys when asked. Null when a key is missing.
std::shared_ptr<TNode> Walk(const std::shared_ptr<TNode>& node, const std::string& path,
                            bool create, long& status) {
    status = regSuccess;
    std::shared_ptr<TNode> at = node;
    for (const std::string& part : SplitPath(path)) {
        auto it = at->Keys.find(FoldCase(part));
        if (it != at->Keys.end()) {
            at = it->second;
            continue;
        }
        if (!create) {
            status = regNotFound;
            return nullptr;
        }
        // A fresh key is never marked, so a refusal can only come before the first creation: a
        // refused path leaves no half-made keys behind.
        if (at->WritesDenied) {
            status = regAccessDenied;
            return nullptr;
        }
        auto child = std::make_shared<TNode>();
        child->Modified = Tick();
        at->Keys.emplace(FoldCase(part), child);
        at = child;
    }
    return at;
}

class TMemoryKey : public TRegKey {
public:
    TMemoryKey(std::shared_ptr<TNode> node, std::shared_ptr<std::size_t> reads)
        : FNode(std::move(node)), FReads(std::move(reads)) {}

    long OpenKey(const std::string& Path, bool CanCreate, bool /*ReadOnly*/,
                 std::unique_ptr<TRegKey>& Key) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        if (FNode->Deleted) return regKeyDeleted;
        long status;
        auto node = Walk(FNode, Path, CanCreate, status);
        if (!node) return status;
        // Tested only for the key being opened, not for those passed on the way; handles already
        // open keep reading.
        if (node->ReadsDenied) return regAccessDenied;
        Key = std::make_unique<TMemoryKey>(node, FReads);
        return regSuccess;
    }

    long QueryValue(const std::string& Name, TRegData& Data) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        // Counted before any test, so failed reads count too.
        ++*FReads;
        if (FNode->Deleted) return regKeyDeleted;
        auto it = FNode->Values.find(FoldCase(Name));
        if (it == FNode->Values.end()) return regNotFound;
        // Comes after the lookup, so a name that is denied but has no value answers regNotFound.
        if (FNode->UnreadableValues.count(it->first)) return regAccessDenied;
        Data = it->second.second;
        return regSuccess;
    }

    long SetString(const std::string& Name, const std::string& Value) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        if (FNode->Deleted) return regKeyDeleted;
        if (FNode->WritesDenied) return regAccessDenied;
        // "ab" is stored as three bytes, the last one zero.
        TRegData data{regSz, Value + '\0'};
        auto& slot = FNode->Values[FoldCase(Name)];
        // The registry keeps the spelling a value was first created with.
        if (slot.first.empty()) slot.first = Name;
        slot.second = std::move(data);
        FNode->Modified = Tick();
        return regSuccess;
    }

    long DeleteKeyTree(const std::string& Path) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        if (FNode->Deleted) return regKeyDeleted;
        auto parts = SplitPath(Path);
        // An empty path would name this key itself, which has no parent here to be removed from;
        // so the root can never be deleted.
        if (parts.empty()) return regAccessDenied;
        std::string leaf = FoldCase(parts.back());
        parts.pop_back();
        std::string parentPath;
        // "A\B\C" leaves C as the leaf and walks "A\B\"; a single part leaves an empty path, so
        // the parent is this key.
        for (const auto& p : parts) parentPath += p + "\\";
        long status;
        auto parent = Walk(FNode, parentPath, false, status);
        if (!parent) return status;
        auto it = parent->Keys.find(leaf);
        if (it == parent->Keys.end()) return regNotFound;
        if (parent->WritesDenied) return regAccessDenied;
        // Must precede the erase, which invalidates the iterator and may free the node.
        MarkDeleted(*it->second);
        parent->Keys.erase(it);
        parent->Modified = Tick();
        return regSuccess;
    }

    long ValueNames(std::vector<std::string>& Names) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        if (FNode->Deleted) return regKeyDeleted;
        Names.clear();
        // The order is that of the folded names, not of creation.
        for (const auto& [folded, value] : FNode->Values) Names.push_back(value.first);
        return regSuccess;
    }

    long ValueCount(std::size_t& Count) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        if (FNode->Deleted) return regKeyDeleted;
        Count = FNode->Values.size();
        return regSuccess;
    }

    long LastWriteTime(std::uint64_t& Time) override {
        const std::lock_guard<std::recursive_mutex> lock(Lock());
        if (FNode->Deleted) return regKeyDeleted;
        Time = FNode->Modified;
        return regSuccess;
    }

    std::string ErrorText(long Code) const override {
        switch (Code) {
        case regSuccess:
            return "The operation completed successfully.";
        case regNotFound:
            return "The system cannot find the file specified.";
        case regAccessDenied:
            return "Access is denied.";
        case regKeyDeleted:
            return "Illegal operation attempted on a registry key that has been marked for "
                   "deletion.";
        default:
            return "Registry error " + std::to_string(Code) + ".";
        }
    }

private:
    std::shared_ptr<TNode> FNode;
    std::shared_ptr<std::size_t> FReads;
};

} // namespace

TMemoryRegistry::TMemoryRegistry()
    : FRoot(std::make_shared<TNode>()), FReads(std::make_shared<std::size_t>(0)) {}

TMemoryRegistry::~TMemoryRegistry() = default;

std::unique_ptr<TRegKey> TMemoryRegistry::Root() {
    return std::make_unique<TMemoryKey>(FRoot, FReads);
}

// Bytes are stored as given, with no zero byte added. An existing key takes the value even when
// its writes are denied; a missing key below a denied one is not created, and the call then does
// nothing.
void TMemoryRegistry::SetValue(const std::string& Path, const std::string& Name, std::uint32_t Type,
                               const std::string& Bytes) {
    const std::lock_guard<std::recursive_mutex> lock(Lock());
    long status;
    auto node = Walk(FRoot, Path, true, status);
    if (!node) return;
    auto& slot = node->Values[FoldCase(Name)];
    if (slot.first.empty()) slot.first = Name;
    slot.second = TRegData{Type, Bytes};
    node->Modified = Tick();
}

// Passes over denials and leaves the read count alone, so a test can look without disturbing what
// it measures. Data is untouched on false.
bool TMemoryRegistry::GetValue(const std::string& Path, const std::string& Name,
                               TRegData& Data) const {
    const std::lock_guard<std::recursive_mutex> lock(Lock());
    long status;
    auto node = Walk(FRoot, Path, false, status);
    if (!node) return false;
    auto it = node->Values.find(FoldCase(Name));
    if (it == node->Values.end()) return false;
    Data = it->second.second;
    return true;
}

bool TMemoryRegistry::KeyExists(const std::string& Path) const {
    const std::lock_guard<std::recursive_mutex> lock(Lock());
    long status;
    return Walk(FRoot, Path, false, status) != nullptr;
}

// Covers the key at Path as well as those below it, including handles already open, as the mark
// sits on the shared node.
void TMemoryRegistry::DenyWrites(const std::string& Path) {
    const std::lock_guard<std::recursive_mutex> lock(Lock());
    long status;
    if (auto node = Walk(FRoot, Path, true, status)) DenyBelow(*node);
}

void TMemoryRegistry::DenyReads(const std::string& Path, const std::string& Name) {
    const std::lock_guard<std::recursive_mutex> lock(Lock());
    long status;
    auto node = Walk(FRoot, Path, true, status);
    if (!node) return;
    // An empty Name selects the key itself, so the unnamed value cannot be denied on its own.
    if (Name.empty())
        node->ReadsDenied = true;
    else
        node->UnreadableValues.insert(FoldCase(Name));
}

std::size_t TMemoryRegistry::ValueReads() const {
    const std::lock_guard<std::recursive_mutex> lock(Lock());
    return *FReads;
}

} // namespace sys
