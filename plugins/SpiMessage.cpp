#include "plugins/SpiMessage.h"

#include <cstring>

namespace plugins::spi {

namespace {

class TWriter {
public:
    TWriter() { Bytes.resize(8); }
    void U32(std::uint32_t V) {
        for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
    }
    void U64(std::uint64_t V) {
        U32(static_cast<std::uint32_t>(V));
        U32(static_cast<std::uint32_t>(V >> 32));
    }
    void Data(const void* P, std::size_t N) {
        U32(static_cast<std::uint32_t>(N));
        const auto* b = static_cast<const std::uint8_t*>(P);
        Bytes.insert(Bytes.end(), b, b + N);
    }
    std::vector<std::uint8_t> Done() {
        const auto body = static_cast<std::uint32_t>(Bytes.size() - 8);
        for (int i = 0; i < 4; ++i) {
            Bytes[i] = static_cast<std::uint8_t>(Magic >> (8 * i));
            Bytes[4 + i] = static_cast<std::uint8_t>(body >> (8 * i));
        }
        return std::move(Bytes);
    }
    std::vector<std::uint8_t> Bytes;
};

// Reads a body; any read past its end marks it bad and gives zeros.
class TReader {
public:
    TReader(const std::uint8_t* P, std::size_t N) : FP(P), FN(N) {}
    std::uint32_t U32() {
        if (!Take(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | FP[FAt - 4 + i];
        return v;
    }
    std::uint64_t U64() {
        const std::uint64_t lo = U32();
        return lo | static_cast<std::uint64_t>(U32()) << 32;
    }
    // A run of at most Max bytes, its length first.
    const std::uint8_t* Data(std::size_t Max, std::size_t& N) {
        N = U32();
        if (N > Max || !Take(N)) {
            Bad = true;
            N = 0;
            return nullptr;
        }
        return FP + FAt - N;
    }
    std::string Text() {
        std::size_t n = 0;
        const std::uint8_t* p = Data(MaxText, n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    bool Complete() const { return !Bad && FAt == FN; }
    bool Bad = false;

private:
    bool Take(std::size_t N) {
        if (Bad || N > FN - FAt) return !(Bad = true);
        FAt += N;
        return true;
    }
    const std::uint8_t* FP;
    std::size_t FN;
    std::size_t FAt = 0;
};

// The body of one whole message of Size bytes.
std::optional<TReader> Body(const std::uint8_t* Data, std::size_t Size) {
    const auto length = MessageLength(Data, Size);
    if (!length || *length != Size) return std::nullopt;
    return TReader(Data + 8, Size - 8);
}

} // namespace

std::optional<std::size_t> MessageLength(const std::uint8_t* Data, std::size_t Area) {
    if (!Data || Area < 8) return std::nullopt;
    TReader r(Data, 8);
    if (r.U32() != Magic) return std::nullopt;
    const std::uint32_t body = r.U32();
    if (body > Area - 8) return std::nullopt;
    return std::size_t{body} + 8;
}

std::vector<std::uint8_t> EncodeRequest(const TRequest& Q) {
    TWriter w;
    w.U32(static_cast<std::uint32_t>(Q.Op));
    w.U32(Q.Id);
    w.U64(Q.Handle);
    w.U64(Q.Size);
    w.Data(Q.Name.data(), Q.Name.size() * 2);
    return w.Done();
}

std::optional<TRequest> DecodeRequest(const std::uint8_t* Data, std::size_t Size) {
    auto r = Body(Data, Size);
    if (!r) return std::nullopt;
    TRequest q;
    q.Op = static_cast<TOp>(r->U32());
    q.Id = r->U32();
    q.Handle = r->U64();
    q.Size = r->U64();
    std::size_t n = 0;
    const std::uint8_t* name = r->Data(MaxName * 2, n);
    if (n % 2) return std::nullopt;
    q.Name.resize(n / 2);
    if (name) std::memcpy(q.Name.data(), name, n);
    if (!r->Complete() || q.Op < TOp::Load || q.Op > TOp::Fetch) return std::nullopt;
    return q;
}

std::vector<std::uint8_t> EncodeReply(const TReply& R) {
    TWriter w;
    w.U32(static_cast<std::uint32_t>(R.Op));
    w.U32(static_cast<std::uint32_t>(R.Result));
    if (R.Op == TOp::Load && R.Result == static_cast<std::int32_t>(TLoadStatus::Loaded)) {
        w.U32(R.Id);
        w.U32((R.HasIsSupported ? 1u : 0u) | (R.HasGetPicture ? 2u : 0u));
        w.Data(R.APIVersion.data(), R.APIVersion.size());
        w.Data(R.PlugInName.data(), R.PlugInName.size());
        w.U32(static_cast<std::uint32_t>(R.Pairs.size()));
        for (const auto& [pattern, type] : R.Pairs) {
            w.Data(pattern.data(), pattern.size());
            w.Data(type.data(), type.size());
        }
    } else if (R.Op == TOp::GetPicture && R.Result == 0) {
        w.Data(R.Info.data(), R.Info.size());
        w.U64(R.BitsSize);
    }
    return w.Done();
}

std::optional<TReply> DecodeReply(const std::uint8_t* Data, std::size_t Size, TOp Expected) {
    auto r = Body(Data, Size);
    if (!r) return std::nullopt;
    TReply a;
    a.Op = static_cast<TOp>(r->U32());
    a.Result = static_cast<std::int32_t>(r->U32());
    if (a.Op != Expected) return std::nullopt;
    if (a.Op == TOp::Load && a.Result == static_cast<std::int32_t>(TLoadStatus::Loaded)) {
        a.Id = r->U32();
        const std::uint32_t entries = r->U32();
        if (entries > 3) return std::nullopt;
        a.HasIsSupported = entries & 1;
        a.HasGetPicture = entries & 2;
        a.APIVersion = r->Text();
        a.PlugInName = r->Text();
        const std::uint32_t pairs = r->U32();
        if (pairs > MaxPairs) return std::nullopt;
        for (std::uint32_t i = 0; i < pairs && !r->Bad; ++i) {
            std::string pattern = r->Text();
            std::string type = r->Text();
            a.Pairs.emplace_back(std::move(pattern), std::move(type));
        }
    } else if (a.Op == TOp::Load) {
        if (a.Result != static_cast<std::int32_t>(TLoadStatus::CannotLoad) &&
            a.Result != static_cast<std::int32_t>(TLoadStatus::NoPluginInfo))
            return std::nullopt;
    } else if (a.Op == TOp::GetPicture && a.Result == 0) {
        std::size_t n = 0;
        const std::uint8_t* info = r->Data(MaxInfo, n);
        if (info) a.Info.assign(info, info + n);
        a.BitsSize = r->U64();
        if (a.BitsSize > MaxBits) return std::nullopt;
    }
    if (!r->Complete()) return std::nullopt;
    return a;
}

} // namespace plugins::spi
