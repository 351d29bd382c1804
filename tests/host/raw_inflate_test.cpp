// The browser build's own deflate decoder against zlib: the same bytes out of what zlib packs
// (every block kind, a preset history), and refusals where the stream is damaged.
#include "host/files/raw_inflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zarnith {
namespace {

using Bytes = std::vector<BYTE>;

// Raw deflate of data by zlib at level with strategy, able to refer back into history.
Bytes pack(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY, const Bytes& history = {}) {
    // Negative window bits ask zlib for a bare deflate stream, with no zlib header or checksum
    // around it, over the full 32 KiB window.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    // The dictionary has to be set after deflateInit2 and before the first deflate call, so that
    // even the first bytes can refer back to it.
    if (!history.empty()) {
        EXPECT_EQ(deflateSetDictionary(&stream, history.data(), static_cast<uInt>(history.size())), Z_OK);
    }
    // One deflate call with Z_FINISH must take everything, so the buffer starts at zlib's upper
    // bound and is cut to total_out afterwards.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Repeatable, compressible data: a fixed seed picks a start inside the word list and the list is
// copied from there to its end, again and again until size is reached.
Bytes text(size_t size) {
    const std::string words = "asteroid wave satellite laser cockpit radar debris shield ";
    Bytes out;
    uint32_t seed = 7;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const size_t start = (seed >> 8) % words.size();
        for (size_t i = start; i < words.size() && out.size() < size; ++i) out.push_back(static_cast<BYTE>(words[i]));
    }
    return out;
}

Bytes noise(size_t size) {
    Bytes out(size);
    uint32_t seed = 99;
    for (BYTE& b : out) {
        // Three xorshift steps give a repeatable sequence with little for deflate to match. The
        // seed must not be zero, since shifts and xors would keep it zero.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = static_cast<BYTE>(seed);
    }
    return out;
}

// Gives the decoder exactly size bytes of room, then shrinks out to what was produced, so
// comparing out also checks the length.
bool decode(const Bytes& packed, const Bytes& history, Bytes& out, size_t size) {
    out.assign(size, 0);
    size_t produced = 0;
    const bool ok = RawInflate::decode(packed.data(), packed.size(), history.data(), history.size(), out.data(),
                                       out.size(), &produced);
    out.resize(produced);
    return ok;
}

struct PackCase {
    const char* name;
    Bytes data;
    int level;
    int strategy;
};

class RawInflateAgainstZlib : public ::testing::TestWithParam<PackCase> {};

TEST_P(RawInflateAgainstZlib, UnpacksWhatZlibPacked) {
    const PackCase& c = GetParam();
    const Bytes packed = pack(c.data, c.level, c.strategy);
    Bytes out;
    ASSERT_TRUE(decode(packed, {}, out, c.data.size()));
    EXPECT_EQ(out, c.data);
}

// Level and strategy steer zlib to a block kind: level 0 stores, Z_FIXED keeps to the fixed codes,
// and Z_HUFFMAN_ONLY leaves out back references.
INSTANTIATE_TEST_SUITE_P(BlockKinds, RawInflateAgainstZlib,
                         ::testing::Values(PackCase{"stored", text(3000), 0, Z_DEFAULT_STRATEGY},
                                           PackCase{"fixed", text(200), 9, Z_FIXED},
                                           PackCase{"dynamic", text(30000), 9, Z_DEFAULT_STRATEGY},
                                           PackCase{"fastest", text(30000), 1, Z_DEFAULT_STRATEGY},
                                           PackCase{"literalsOnly", text(5000), 6, Z_HUFFMAN_ONLY},
                                           PackCase{"longRuns", Bytes(20000, 'x'), 9, Z_RLE},
                                           PackCase{"incompressible", noise(32768), 9, Z_DEFAULT_STRATEGY},
                                           PackCase{"oneByte", Bytes{42}, 9, Z_DEFAULT_STRATEGY}),
                         [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(RawInflate, RefersBackIntoTheHistoryAsAPresetDictionary) {
    // 32768 bytes fill the deflate window. The data was taken from 1000 bytes in, so its first
    // match can lie 31768 bytes back.
    const Bytes history = text(32768);
    // The next block repeats stretches of the history, as the blocks of a .x file do.
    const Bytes data(history.begin() + 1000, history.begin() + 9000);
    const Bytes packed = pack(data, 9, Z_DEFAULT_STRATEGY, history);
    Bytes out;
    ASSERT_TRUE(decode(packed, history, out, data.size()));
    EXPECT_EQ(out, data);
    // Without the history the same stream reaches before its start.
    EXPECT_FALSE(decode(packed, {}, out, data.size()));
}

TEST(RawInflate, StopsWhenTheOutputIsFull) {
    const Bytes data = text(10000);
    const Bytes packed = pack(data, 9);
    Bytes out;
    // Running out of room counts as success: 4000 of the 10000 bytes come out and the rest is
    // left.
    ASSERT_TRUE(decode(packed, {}, out, 4000));
    EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 4000));
}

TEST(RawInflate, RefusesDamagedStreams) {
    const Bytes data = text(10000);
    const Bytes packed = pack(data, 9);
    Bytes out;
    // 0x07 sets the last-block bit and block type 3, which deflate reserves. The stored block
    // gives its length 5 twice, where the second field must be the bitwise complement, 0xFFFA.
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"reserved block type", Bytes{0x07, 0x00}},
        {"stored length without its complement", Bytes{0x01, 0x05, 0x00, 0x05, 0x00, 'a', 'b', 'c', 'd', 'e'}},
        {"cut short", Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2))},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode(c.stream, {}, out, data.size())) << c.what;
}

}  // namespace
}  // namespace zarnith
