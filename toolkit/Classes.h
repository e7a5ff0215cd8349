#pragma once
// The toolkit's object base, persistent assignment, owned components and streams.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/File.h"
#include "toolkit/SysUtils.h"

class TObject {
public:
    virtual ~TObject() = default;
    virtual std::string ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
public:
    // Copies Source into this object; the default asks Source to assign itself to us.
    virtual void Assign(TPersistent* Source);
    std::string ClassName() const override { return "TPersistent"; }

protected:
    // Copies this object into Dest; the default raises EConvertError.
    virtual void AssignTo(TPersistent* Dest);
    void AssignError(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

// Bits of TComponent::ComponentState.
inline constexpr unsigned csLoading = 0x01;
inline constexpr unsigned csDesigning = 0x02;
inline constexpr unsigned csDestroying = 0x04;

// An object with an owner: the owner frees the components it owns when it is destroyed, and tells
// every component it owns when one of them comes or goes (Notification), so that references
// between siblings can be dropped before they dangle.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents[static_cast<size_t>(i)]; }
    TComponent* FindComponent(const std::string& AName) const;
    // Frees every owned component, the last created first.
    void DestroyComponents();

    // Called once the component's properties are all set (after a window description is read).
    virtual void Loaded();
    // AComponent was inserted into or is being removed from this component's owner list; the
    // default passes the news on to every owned component.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // AComponent's Notification hears of it (opRemove) when this component is freed, also when
    // the two have different owners (siblings hear it from their owner anyway). The request ends
    // when either of them goes.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    std::string Name;
    unsigned ComponentState = 0;
    std::string ClassName() const override { return "TComponent"; }

private:
    void Remove(TComponent* c);
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
    // Components to tell when this one is freed, and those that would tell us: each request is
    // kept on both sides so that whichever goes first unlinks itself.
    std::vector<TComponent*> FFreeNotifies;
};

LM_DECLARE_EXCEPTION(EStringListError, Exception);

// An ordered list of strings, each with an object pointer it does not own. Indexes outside the
// list raise EStringListError "List index out of bounds (n)".
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual std::string Strings(int Index) const = 0;
    virtual TObject* Objects(int Index) const = 0;
    virtual void SetString(int Index, const std::string& S) = 0;
    virtual void SetObject(int Index, TObject* AObject) = 0;
    // Index may equal Count (append).
    virtual void InsertObject(int Index, const std::string& S, TObject* AObject) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;

    std::string operator[](int Index) const { return Strings(Index); }
    int Add(const std::string& S) { return AddObject(S, nullptr); }
    int AddObject(const std::string& S, TObject* AObject);
    void Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }
    // The first entry equal to S (exact comparison), or -1.
    int IndexOf(const std::string& S) const;
    int IndexOfObject(const TObject* AObject) const;
    void Assign(TPersistent* Source) override;
    std::string ClassName() const override { return "TStrings"; }

protected:
    [[noreturn]] static void IndexError(int Index);
};

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Strings(int Index) const override;
    TObject* Objects(int Index) const override;
    void SetString(int Index, const std::string& S) override;
    void SetObject(int Index, TObject* AObject) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override { FItems.clear(); }
    std::string ClassName() const override { return "TStringList"; }

private:
    const std::pair<std::string, TObject*>& At(int Index) const;
    std::vector<std::pair<std::string, TObject*>> FItems;
};

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
public:
    // Bytes actually moved; fewer than asked at the end of the stream.
    virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
    virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;

    // Exactly Count bytes, or EReadError "Stream read error".
    void ReadBuffer(void* Buffer, std::int64_t Count);
    // Exactly Count bytes, or EWriteError "Stream write error".
    void WriteBuffer(const void* Buffer, std::int64_t Count);

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t Pos) { Seek(Pos, soBeginning); }
    virtual std::int64_t Size();
    // Bytes between the position and the end, never negative.
    std::int64_t Remaining();
    std::string ClassName() const override { return "TStream"; }
};

// A stream over a growing heap buffer.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}
    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    const std::vector<std::uint8_t>& Bytes() const { return FData; }
    std::uint8_t* Memory() { return FData.data(); }
    void Clear() {
        FData.clear();
        FPos = 0;
    }
    std::string ClassName() const override { return "TMemoryStream"; }

private:
    std::vector<std::uint8_t> FData;
    std::int64_t FPos = 0;
};

enum class TFileMode { OpenRead, Create };

// A stream over a file named in UTF-8. Failing to open raises EFOpenError,
// failing to create raises EFCreateError, both naming the file.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, TFileMode Mode);
    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::string ClassName() const override { return "TFileStream"; }

private:
    sys::TFile FFile;
};
