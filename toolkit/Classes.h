#pragma once
// The toolkit's object base, persistent assignment, owned components and streams.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/File.h"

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

// An object with an owner: the owner frees the components it owns when it is destroyed.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents[static_cast<size_t>(i)]; }
    std::string Name;
    std::string ClassName() const override { return "TComponent"; }

private:
    void Remove(TComponent* c);
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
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

// A stream over a file named by an ANSI byte string. Failing to open raises EFOpenError,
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
