/*
 * Builds small RIFF images, writes them to a scratch folder, and checks what WaveReader reports
 * and returns after opening each one. The usual path is open, then format and dataSize, then read
 * until a call gives zero bytes. Tests with several cases reuse one reader without closing it, so
 * each open must also replace what the previous one left. Malformed files, paths that are no plain
 * file and calls on an unopened reader are checked for the exact error code.
 */
#include "shell/wave_reader.h"

#include "wave_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "host/finishes_promptly.h"

namespace zarnith::test {
namespace {

class WaveReaderTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the reader goes before the folder that holds its
    // file is removed.
    ScratchFolder folder;
    WaveReader reader;

    // Reads everything left, in steps of step bytes.
    Bytes readAll(DWORD step) {
        Bytes all;
        Bytes piece(step);
        for (;;) {
            // Reset on each pass, so a read that fails without setting it ends the loop instead of
            // repeating the last count.
            DWORD got = 0;
            EXPECT_EQ(S_OK, reader.read(piece.data(), step, &got));
            if (got == 0) break;
            all.insert(all.end(), piece.begin(), piece.begin() + got);
        }
        return all;
    }
};

TEST_F(WaveReaderTest, ReadsPcmFormatsAndTheirSamples) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        size_t bytes;
    };
    // 20000 bytes run past the file's I/O buffer, so the reads refill it.
    const Case cases[] = {{1, 22050, 8, 301}, {1, 44100, 16, 20000}, {2, 11025, 8, 20000}, {2, 22050, 16, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits");
        const Bytes samples = pattern(c.bytes);
        // The 301-byte case gets a pad byte from chunk(), which must show up neither in dataSize
        // nor in the samples.
        const std::string file = folder.write("pcm.wav", pcmWave(c.channels, c.rate, c.bits, samples));

        ASSERT_EQ(S_OK, reader.open(file.c_str()));
        ASSERT_NE(nullptr, reader.format());
        const WAVEFORMATEX& format = *reader.format();
        EXPECT_EQ(WAVE_FORMAT_PCM, format.wFormatTag);
        EXPECT_EQ(c.channels, format.nChannels);
        EXPECT_EQ(c.rate, format.nSamplesPerSec);
        EXPECT_EQ(c.bits, format.wBitsPerSample);
        EXPECT_EQ(c.channels * c.bits / 8, format.nBlockAlign);
        EXPECT_EQ(c.rate * format.nBlockAlign, format.nAvgBytesPerSec);
        // The fmt chunk written here is 16 bytes long and has no extra-size field, so the zero has
        // to come from the reader.
        EXPECT_EQ(0u, format.cbSize);
        EXPECT_EQ(c.bytes, reader.dataSize());

        // 777 is no multiple of the 2- or 4-byte blocks, so reads may end inside a frame; 20000
        // bytes take 25 full reads and one of 575.
        EXPECT_EQ(samples, readAll(777));
        // Back at the start with the whole chunk to read again.
        ASSERT_EQ(S_OK, reader.seekToData());
        // A single request for 100 bytes more than the chunk holds must be cut to the chunk, not
        // fail.
        EXPECT_EQ(samples, readAll(static_cast<DWORD>(c.bytes) + 100));
    }
}

TEST_F(WaveReaderTest, NonPcmFormatsKeepTheirExtraBytes) {
    struct Case {
        const char* name;
        Bytes extra;
    };
    const Case cases[] = {{"no extra bytes", {}}, {"four extra bytes", {0xDE, 0xAD, 0xBE, 0xEF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 4 bits and one channel, formatFields works out the block as 4 / 8 = 0, so the byte
        // rate is 0 too; neither is checked here.
        Bytes fmt = formatFields(2, 1, 22050, 4);
        put16(fmt, static_cast<uint16_t>(c.extra.size()));
        fmt.insert(fmt.end(), c.extra.begin(), c.extra.end());
        const std::string file = folder.write("adpcm.wav", riffWave({chunk("fmt ", fmt), chunk("data", pattern(64))}));

        ASSERT_EQ(S_OK, reader.open(file.c_str()));
        ASSERT_NE(nullptr, reader.format());
        EXPECT_EQ(2u, reader.format()->wFormatTag);
        EXPECT_EQ(c.extra.size(), reader.format()->cbSize);
        // The extra bytes must follow the structure directly in memory, so format() has to point
        // at a block of sizeof(WAVEFORMATEX) + cbSize bytes.
        const BYTE* extra = reinterpret_cast<const BYTE*>(reader.format()) + sizeof(WAVEFORMATEX);
        EXPECT_EQ(c.extra, Bytes(extra, extra + reader.format()->cbSize));
        EXPECT_EQ(64u, reader.dataSize());
    }
}

TEST_F(WaveReaderTest, SkipsOtherChunksAndTheirPadBytes) {
    // An odd "LIST" and an odd "junk" chunk before the format, an odd data chunk at the end
    // without its pad byte, as some writers leave it.
    const Bytes samples = pattern(33);
    // The 3-byte chunk takes 8 + 3 + 1 = 12 bytes; a reader that forgot the pad byte would look
    // for the next id one byte too early.
    Bytes file = riffWave({chunk("junk", pattern(3)), chunk("fmt ", formatFields(1, 1, 8000, 8)),
                           chunk("LIST", pattern(5)), chunk("data", samples, -1, false)});
    ASSERT_EQ(S_OK, reader.open(folder.write("odd.wav", file).c_str()));
    EXPECT_EQ(33u, reader.dataSize());
    EXPECT_EQ(samples, readAll(10));
}

TEST_F(WaveReaderTest, ARiffSizeBeyondTheFileIsReadAsFarAsTheFileGoes) {
    const Bytes samples = pattern(100);
    // Only the outer size is wrong: the body really has 4 + 24 + 108 = 136 bytes, and both chunk
    // sizes are right.
    const Bytes file = riffWave({chunk("fmt ", formatFields(1, 1, 8000, 16)), chunk("data", samples)}, 0x7FFFFFF0);
    ASSERT_EQ(S_OK, reader.open(folder.write("long-riff.wav", file).c_str()));
    EXPECT_EQ(100u, reader.dataSize());
    EXPECT_EQ(samples, readAll(64));
}

TEST_F(WaveReaderTest, RefusesMalformedFiles) {
    const Bytes fmt16 = formatFields(1, 1, 22050, 16);
    const Bytes data = chunk("data", pattern(64));
    // Fourteen bytes end after the block size, so the bits per sample are missing.
    Bytes fmt14(fmt16.begin(), fmt16.begin() + 14);
    Bytes nonPcmNoExtraSize = formatFields(0x11, 1, 22050, 4);
    Bytes nonPcmHugeExtra = formatFields(0x11, 1, 22050, 4);
    // Claims 65535 extra bytes in a chunk that ends right after this count.
    put16(nonPcmHugeExtra, 0xFFFF);
    Bytes notWave = riffWave({chunk("fmt ", fmt16), data});
    // The form type sits at offset 8, after the 4-byte id and the 4-byte size.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes notRiff = riffWave({chunk("fmt ", fmt16), data});
    std::memcpy(notRiff.data(), "RIFX", 4);
    const Bytes whole = riffWave({chunk("fmt ", fmt16), data});

    struct Case {
        const char* name;
        Bytes file;
        HRESULT expected;
    };
    // The declared sizes near 4 GB also catch 32-bit wrapping: the junk data starts at offset 44,
    // and 44 + 0xFFFFFFF0 wraps to 28, back inside the fmt chunk. Data that is cut short must fail
    // the open, unlike a RIFF size that is too long.
    const Case cases[] = {
        {"empty file", {}, E_FAIL},
        {"only part of the header", Bytes(whole.begin(), whole.begin() + 10), E_FAIL},
        {"first chunk not RIFF", notRiff, E_FAIL},
        {"form not WAVE", notWave, E_FAIL},
        {"fmt chunk of 14 bytes", riffWave({chunk("fmt ", fmt14), data}), E_FAIL},
        {"no fmt chunk", riffWave({data}), E_FAIL},
        {"no data chunk", riffWave({chunk("fmt ", fmt16)}), E_FAIL},
        {"data chunk declaring 4 GB", riffWave({chunk("fmt ", fmt16), chunk("data", pattern(64), 0xFFFFFFFF)}),
         E_FAIL},
        {"data cut short", Bytes(whole.begin(), whole.end() - 10), E_FAIL},
        {"chunk before data declaring 4 GB", riffWave({chunk("fmt ", fmt16), chunk("junk", pattern(4), 0xFFFFFFF0),
                                                       data}),
         E_FAIL},
        {"fmt chunk declaring more than the file", riffWave({chunk("fmt ", fmt16, 0x10000)}), E_FAIL},
        {"non-PCM without its extra size", riffWave({chunk("fmt ", nonPcmNoExtraSize), data}), E_FAIL},
        {"non-PCM extra size beyond its chunk", riffWave({chunk("fmt ", nonPcmHugeExtra), data}), E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, reader.open(folder.write("bad.wav", c.file).c_str()));
        EXPECT_EQ(0u, reader.dataSize());
        // Starts at 5 so that a read which succeeds without setting the count is noticed.
        DWORD got = 5;
        BYTE byte = 0;
        // Nothing to read from a failed open.
        if (SUCCEEDED(reader.read(&byte, 1, &got))) {
            EXPECT_EQ(0u, got);
        }
    }
}

TEST_F(WaveReaderTest, AWaveThatIsNoFileFailsAtOnce) {
    // A named pipe without a writer: opening it for reading as a plain file waits forever.
    const std::string pipe = folder.path("laser.wav");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // /dev/zero opens at once but never ends, so it covers the endless read where the pipe covers
    // the endless open.
    for (const std::string& path : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(finishesPromptly([&] { return reader.open(path.c_str()) == E_FAIL && reader.dataSize() == 0; }));
    }
}

TEST_F(WaveReaderTest, OpenFailsWithoutAFileAndCallsNeedAnOpenReader) {
    EXPECT_EQ(E_INVALIDARG, reader.open(nullptr));
    EXPECT_EQ(E_FAIL, reader.open(folder.path("missing.wav").c_str()));
    // A folder is not a wave file.
    EXPECT_EQ(E_FAIL, reader.open(folder.path().c_str()));
    EXPECT_EQ(0u, reader.dataSize());
    EXPECT_EQ(nullptr, reader.format());
    BYTE byte = 0;
    DWORD got = 0;
    EXPECT_EQ(CO_E_NOTINITIALIZED, reader.read(&byte, 1, &got));
    EXPECT_EQ(CO_E_NOTINITIALIZED, reader.seekToData());

    // A valid open comes first, so that the next two errors can only be about the null arguments.
    ASSERT_EQ(S_OK, reader.open(folder.write("ok.wav", pcmWave(1, 8000, 8, pattern(8))).c_str()));
    EXPECT_EQ(E_INVALIDARG, reader.read(nullptr, 1, &got));
    EXPECT_EQ(E_INVALIDARG, reader.read(&byte, 1, nullptr));
    reader.close();
    EXPECT_EQ(CO_E_NOTINITIALIZED, reader.seekToData());
}

}  // namespace
}  // namespace zarnith::test
