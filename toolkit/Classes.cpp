/*
 * Gives objects copying, ownership and byte streams. Assignment is a double dispatch: the target
 * asks the source to copy itself over, and an unsupported pair ends in an exception naming both
 * classes. Components form a tree in which creation and destruction edit the owner's list and
 * broadcast to the siblings; links across owners sit in a second list held on both sides. String
 * lists build their shared operations on a few virtual primitives, and streams build exact-count
 * transfers and size queries on Read, Write and Seek.
 */
#include "toolkit/Classes.h"

#include <algorithm>
#include <cstring>

#include "toolkit/SysUtils.h"

void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// Reached when neither side knows the other. Assigning a plain TComponent to a TStringList falls
// through to here and raises "Cannot assign a TComponent to a TStringList".
void TPersistent::AssignTo(TPersistent* Dest) {
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source) {
    std::string from = Source ? Source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner) {
        FOwner->FComponents.push_back(this);
        // Runs while only the TComponent part of the new object exists, so listeners must not
        // treat it as its derived class yet.
        FOwner->Notification(this, opInsert);
    }
}

TComponent::~TComponent() {
    ComponentState |= csDestroying;
    // By now only the component part is left of us: listeners know us by our address.
    while (!FFreeNotifies.empty()) {
        // Both sides of the link are cut before the call, and the list is tested afresh each
        // round, because a listener may free other components that unlink themselves from it.
        TComponent* c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        c->FFreeNotifies.erase(std::remove(c->FFreeNotifies.begin(), c->FFreeNotifies.end(), this),
                               c->FFreeNotifies.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) {
        // Leaving the list comes first: DestroyComponents loops until it is empty, and siblings
        // that search it on opRemove no longer find us.
        FOwner->Remove(this);
        FOwner->Notification(this, opRemove);
    }
}

void TComponent::DestroyComponents() {
    // Owned components go first, last created first, each unhooking itself from us.
    while (!FComponents.empty()) delete FComponents.back();
}

// Searches direct children only, case-sensitively; among equal names the earliest created wins.
TComponent* TComponent::FindComponent(const std::string& AName) const {
    for (TComponent* c : FComponents)
        if (c->Name == AName) return c;
    return nullptr;
}

void TComponent::Loaded() {
    ComponentState &= ~csLoading;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // A copy: a component may free others while it hears the news.
    std::vector<TComponent*> owned = FComponents;
    // Membership is checked again in the live list before each call, by address alone, so a
    // pointer freed meanwhile is never followed. Components added during the broadcast are not
    // told.
    for (TComponent* c : owned)
        if (c != AComponent &&
            std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(AComponent, Operation);
}

// One list serves both directions, so whichever of the two goes first notifies the other. Repeated
// requests leave a single entry, and one RemoveFreeNotification cancels them.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // A sibling is told by the common owner already.
    if (FOwner && AComponent->FOwner == FOwner) return;
    auto link = [](std::vector<TComponent*>& List, TComponent* C) {
        if (std::find(List.begin(), List.end(), C) == List.end()) List.push_back(C);
    };
    link(AComponent->FFreeNotifies, this);
    link(FFreeNotifies, AComponent);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    auto unlink = [](std::vector<TComponent*>& List, TComponent* C) {
        List.erase(std::remove(List.begin(), List.end(), C), List.end());
    };
    unlink(AComponent->FFreeNotifies, this);
    unlink(FFreeNotifies, AComponent);
}

void TComponent::Remove(TComponent* c) {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
}

void TStrings::IndexError(int Index) {
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    int at = Count();
    InsertObject(at, S, AObject);
    return at;
}

int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (Strings(i) == S) return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (Objects(i) == AObject) return i;
    return -1;
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* from = dynamic_cast<TStrings*>(Source)) {
        // Without this test, Clear would empty the list before it could be copied.
        if (from == this) return;
        Clear();
        for (int i = 0, n = from->Count(); i < n; ++i)
            AddObject(from->Strings(i), from->Objects(i));
        return;
    }
    TPersistent::Assign(Source);
}

// Setters and Delete call this just for its range check, then index FItems themselves because the
// result is const.
const std::pair<std::string, TObject*>& TStringList::At(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FItems[static_cast<size_t>(Index)];
}

std::string TStringList::Strings(int Index) const {
    return At(Index).first;
}

TObject* TStringList::Objects(int Index) const {
    return At(Index).second;
}

void TStringList::SetString(int Index, const std::string& S) {
    At(Index);
    FItems[static_cast<size_t>(Index)].first = S;
}

void TStringList::SetObject(int Index, TObject* AObject) {
    At(Index);
    FItems[static_cast<size_t>(Index)].second = AObject;
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
    // Not At, since Index equal to Count is valid here and appends.
    if (Index < 0 || Index > Count()) IndexError(Index);
    FItems.insert(FItems.begin() + Index, {S, AObject});
}

void TStringList::Delete(int Index) {
    At(Index);
    FItems.erase(FItems.begin() + Index);
}

// Makes a single Read call; on a short one the bytes already moved stay in Buffer and the position
// stays advanced.
void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// Measures by seeking to the end, then restores the position.
std::int64_t TStream::Size() {
    std::int64_t pos = Seek(0, soCurrent);
    std::int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

std::int64_t TStream::Remaining() {
    return std::max<std::int64_t>(0, Size() - Position());
}

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
    // With 10 bytes and position 8, asking for 5 gives 2; at position 15 the -5 left is raised to
    // 0. A negative Count becomes 0, which keeps the clamp's bounds in order.
    std::int64_t n = std::clamp<std::int64_t>(Size() - FPos, 0, std::max<std::int64_t>(Count, 0));
    if (n > 0) std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count <= 0) return 0;
    std::int64_t end = FPos + Count;
    // Grows only when needed. Writing 4 bytes at position 15 of a 10-byte stream resizes it to 19
    // and leaves bytes 10 to 14 zero.
    if (end > Size()) FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPos, Buffer, static_cast<size_t>(Count));
    FPos = end;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    std::int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : Size();
    // Like a file, the position may pass the end; reads there return nothing.
    FPos = std::max<std::int64_t>(0, base + Offset);
    return FPos;
}

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) {
    if (Mode == TFileMode::OpenRead) {
        if (!FFile.Open(FileName, sys::TFile::Mode::Read))
            throw EFOpenError("Cannot open file \"" + FileName + "\". " + sys::LastErrorText());
    } else if (!FFile.Open(FileName, sys::TFile::Mode::Create)) {
        throw EFCreateError("Cannot create file \"" + FileName + "\". " + sys::LastErrorText());
    }
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
    // A negative result becomes 0, which ReadBuffer then reports as EReadError.
    return std::max<std::int64_t>(FFile.Read(Buffer, Count), 0);
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
    return std::max<std::int64_t>(FFile.Write(Buffer, Count), 0);
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    // The origin travels as a plain number, so TSeekOrigin's values must stay in step with what
    // sys::TFile expects.
    return FFile.Seek(Offset, static_cast<int>(Origin));
}
