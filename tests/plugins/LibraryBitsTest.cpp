// Which machine a library was built for, from its PE header alone, and the messages between the
// host and its 32-bit helper: both read outside bytes and must take only what those can hold.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/LibraryBits.h"
#include "plugins/SpiMessage.h"

using plugins::ReadLibraryBits;
using plugins::TLibraryBits;
using Bytes = std::vector<std::uint8_t>;
namespace spi = plugins::spi;

namespace {

void Put(Bytes& B, std::size_t At, std::uint32_t V, int N) {
    for (int i = 0; i < N; ++i) B[At + i] = static_cast<std::uint8_t>(V >> (8 * i));
}

// An image's headers: "MZ", the PE offset, "PE\0\0", the machine and the optional header's magic.
Bytes Image(std::uint32_t Machine, std::uint32_t Magic, std::uint32_t Offset = 0x80) {
    Bytes b(Offset + 26 + 64);
    b[0] = 'M', b[1] = 'Z';
    Put(b, 0x3C, Offset, 4);
    std::memcpy(&b[Offset], "PE\0\0", 4);
    Put(b, Offset + 4, Machine, 2);
    Put(b, Offset + 24, Magic, 2);
    return b;
}

TEST(LibraryBits, ReadsTheMachineOfTheImage) {
    const struct {
        Bytes image;
        TLibraryBits bits;
    } cases[] = {
        {Image(0x14C, 0x10B), TLibraryBits::Bits32},
        {Image(0x8664, 0x20B), TLibraryBits::Bits64},
        {Image(0xAA64, 0x20B), TLibraryBits::Other}, // ARM64
        {Image(0x14C, 0x20B), TLibraryBits::Other},  // an i386 header with a 64-bit magic
        {Image(0x8664, 0x20B, 0x40), TLibraryBits::Bits64},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadLibraryBits(c.image.data(), c.image.size()), c.bits);
}

TEST(LibraryBits, RefusesWhatIsNoImageOrDoesNotHoldItsHeaders) {
    Bytes good = Image(0x14C, 0x10B);
    Bytes noMz = good;
    noMz[0] = 'X';
    Bytes noPe = good;
    noPe[0x80 + 1] = 'X';
    Bytes far = good;
    Put(far, 0x3C, 0xFFFFFFF0u, 4); // an offset past the end, and one that wraps round
    EXPECT_EQ(ReadLibraryBits(noMz.data(), noMz.size()), TLibraryBits::NotLibrary);
    EXPECT_EQ(ReadLibraryBits(noPe.data(), noPe.size()), TLibraryBits::NotLibrary);
    EXPECT_EQ(ReadLibraryBits(far.data(), far.size()), TLibraryBits::NotLibrary);
    // Cut just before the magic's last byte, and at the DOS header.
    EXPECT_EQ(ReadLibraryBits(good.data(), 0x80 + 25), TLibraryBits::NotLibrary);
    EXPECT_EQ(ReadLibraryBits(good.data(), 0x80 + 26), TLibraryBits::Bits32);
    EXPECT_EQ(ReadLibraryBits(good.data(), 0x3F), TLibraryBits::NotLibrary);
    EXPECT_EQ(ReadLibraryBits(nullptr, 0), TLibraryBits::NotLibrary);
    EXPECT_EQ(plugins::LibraryBitsOfFile("no such file.spi"), TLibraryBits::NotLibrary);
}

spi::TReply Loaded() {
    spi::TReply r;
    r.Op = spi::TOp::Load;
    r.Id = 7;
    r.HasIsSupported = true;
    r.APIVersion = "00IN";
    r.PlugInName = "Test";
    r.Pairs = {{"*.aaa", "Type A"}, {"*.bb", ""}};
    return r;
}

TEST(SpiMessage, RequestsAndRepliesComeBackAsSent) {
    spi::TRequest q;
    q.Op = spi::TOp::Fetch;
    q.Id = 3;
    q.Handle = 0x1234567890ull;
    q.Size = 1u << 30;
    q.Name = u"C:\\表\\a.spi";
    const Bytes qb = spi::EncodeRequest(q);
    const auto q2 = spi::DecodeRequest(qb.data(), qb.size());
    ASSERT_TRUE(q2);
    EXPECT_EQ(q2->Op, q.Op);
    EXPECT_EQ(q2->Id, 3u);
    EXPECT_EQ(q2->Handle, q.Handle);
    EXPECT_EQ(q2->Size, q.Size);
    EXPECT_EQ(q2->Name, q.Name);

    const Bytes lb = spi::EncodeReply(Loaded());
    const auto l = spi::DecodeReply(lb.data(), lb.size(), spi::TOp::Load);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Id, 7u);
    EXPECT_TRUE(l->HasIsSupported);
    EXPECT_FALSE(l->HasGetPicture);
    EXPECT_EQ(l->APIVersion, "00IN");
    EXPECT_EQ(l->Pairs, Loaded().Pairs);
    EXPECT_EQ(spi::MessageLength(lb.data(), lb.size()), lb.size());

    spi::TReply p;
    p.Op = spi::TOp::GetPicture;
    p.Info = Bytes(40, 9);
    p.BitsSize = 1234;
    const Bytes pb = spi::EncodeReply(p);
    const auto p2 = spi::DecodeReply(pb.data(), pb.size(), spi::TOp::GetPicture);
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->Info, p.Info);
    EXPECT_EQ(p2->BitsSize, 1234u);
}

TEST(SpiMessage, RefusesRepliesThatClaimMoreThanTheyHoldOrMayCarry) {
    const Bytes good = spi::EncodeReply(Loaded());
    // The text lengths start after magic, length, op, result, id and entries (24 bytes).
    Bytes longText = good;
    Put(longText, 24, 256, 4);
    Bytes pastEnd = good;
    Put(pastEnd, 24, 0xFFFFFFF0u, 4);
    Bytes entries = good;
    Put(entries, 20, 4, 4);
    Bytes bodyLength = good;
    Put(bodyLength, 4, static_cast<std::uint32_t>(good.size()), 4);
    Bytes magic = good;
    magic[0] ^= 1;
    Bytes trailing = good;
    trailing.push_back(0);
    Put(trailing, 4, static_cast<std::uint32_t>(trailing.size() - 8), 4);
    for (const Bytes* b : {&longText, &pastEnd, &entries, &bodyLength, &magic, &trailing})
        EXPECT_FALSE(spi::DecodeReply(b->data(), b->size(), spi::TOp::Load));
    // Cut anywhere, a reply is refused; and one for another question is never taken.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(spi::DecodeReply(good.data(), n, spi::TOp::Load)) << n;
    EXPECT_FALSE(spi::DecodeReply(good.data(), good.size(), spi::TOp::GetPicture));

    spi::TReply pairs = Loaded();
    pairs.Pairs.assign(spi::MaxPairs + 1, {"*.x", "x"});
    const Bytes many = spi::EncodeReply(pairs);
    EXPECT_FALSE(spi::DecodeReply(many.data(), many.size(), spi::TOp::Load));

    spi::TReply big;
    big.Op = spi::TOp::GetPicture;
    big.Info = Bytes(spi::MaxInfo + 1);
    const Bytes bigInfo = spi::EncodeReply(big);
    EXPECT_FALSE(spi::DecodeReply(bigInfo.data(), bigInfo.size(), spi::TOp::GetPicture));
    big.Info = Bytes(40);
    big.BitsSize = spi::MaxBits + 1;
    const Bytes bigBits = spi::EncodeReply(big);
    EXPECT_FALSE(spi::DecodeReply(bigBits.data(), bigBits.size(), spi::TOp::GetPicture));
    // A message longer than the area it lies in.
    EXPECT_FALSE(spi::MessageLength(good.data(), good.size() - 1));
}

} // namespace
