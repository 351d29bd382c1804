// The RIFF chunk reader on a memory copy: descending, finding, ascending, reading and the
// buffer hand-over, with sizes checked against the bytes really there.
#include "platform/multimedia_file.h"

#include "shell/wave_bytes.h"

#include <gtest/gtest.h>

namespace zarnith::test {
namespace {

// Each test calls open once. A second call would replace the handle without closing the first, and
// TearDown closes only the one stored last.
class MemoryFileTest : public ::testing::Test {
protected:
    HMMIO open(Bytes bytes) {
        // The bytes move into the member first, so the pointer placed in pchBuffer stays valid
        // until TearDown has closed the file.
        memory = std::move(bytes);
        MMIOINFO info;
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = reinterpret_cast<char*>(memory.data());
        info.cchBuffer = static_cast<LONG>(memory.size());
        file = mmioOpenA(nullptr, &info, MMIO_ALLOCBUF | MMIO_READ);
        return file;
    }
    void TearDown() override {
        if (file != nullptr) mmioClose(file, 0);
    }

    Bytes memory;
    HMMIO file = nullptr;
};

TEST_F(MemoryFileTest, FindsChunksInsideTheirParentAndSkipsPadBytes) {
    ASSERT_NE(nullptr, open(riffWave({chunk("abc ", pattern(3)), chunk("LIST", Bytes{'I', 'N', 'F', 'O', 1}),
                                      chunk("data", pattern(4))})));
    MMCKINFO riff;
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF));
    // The data offset follows the id and the size, 4 bytes each. The form type counts as data, so
    // the position ends up at 12, past WAVE.
    EXPECT_EQ(8u, riff.dwDataOffset);
    EXPECT_EQ(memory.size() - 8, riff.cksize);
    EXPECT_EQ(12, mmioSeek(file, 0, SEEK_CUR));

    MMCKINFO list;
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(file, &list, &riff, MMIO_FINDLIST));
    // The size covers the 4-byte list type and the single byte after it, but not the pad byte.
    EXPECT_EQ(5u, list.cksize);
    ASSERT_EQ(MMSYSERR_NOERROR, mmioAscend(file, &list, 0));
    // Past the odd chunk's pad byte, at the "data" header.
    MMCKINFO next;
    ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(file, &next, &riff, 0));
    EXPECT_EQ(mmioFOURCC('d', 'a', 't', 'a'), next.ckid);
    char bytes[8];
    // Only 4 bytes remain in the file, so a request for 8 is cut short and the next one returns 0
    // instead of an error.
    EXPECT_EQ(4, mmioRead(file, bytes, 8));
    EXPECT_EQ(0, mmioRead(file, bytes, 8));

    MMCKINFO missing;
    missing.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // Going back to the first child makes the search cover the whole parent before it gives up.
    mmioSeek(file, 12, SEEK_SET);
    EXPECT_EQ(MMIOERR_CHUNKNOTFOUND, mmioDescend(file, &missing, &riff, MMIO_FINDCHUNK));
}

TEST_F(MemoryFileTest, SeeksStayInsideTheFile) {
    ASSERT_NE(nullptr, open(pattern(100)));
    // The end itself is a valid position, but one byte beyond it is refused.
    EXPECT_EQ(100, mmioSeek(file, 0, SEEK_END));
    EXPECT_EQ(-1, mmioSeek(file, 1, SEEK_END));
    EXPECT_EQ(-1, mmioSeek(file, -1, SEEK_SET));
    EXPECT_EQ(-1, mmioSeek(file, 0, 7));
    EXPECT_EQ(40, mmioSeek(file, 40, SEEK_SET));
    EXPECT_EQ(50, mmioSeek(file, 10, SEEK_CUR));
    char byte = 0;
    EXPECT_EQ(1, mmioRead(file, &byte, 1));
    EXPECT_EQ(static_cast<char>(pattern(100)[50]), byte);
}

TEST_F(MemoryFileTest, TheBufferHandOverReadsOnAndEndsEmpty) {
    ASSERT_NE(nullptr, open(pattern(10)));
    mmioSeek(file, 4, SEEK_SET);
    MMIOINFO info;
    ASSERT_EQ(MMSYSERR_NOERROR, mmioGetInfo(file, &info, 0));
    EXPECT_EQ(info.pchBuffer + 4, info.pchNext);
    // Moving pchNext to pchEndRead declares the buffer used up. Advancing at the end of the data
    // still succeeds, and the two pointers staying equal is what signals the end.
    info.pchNext = info.pchEndRead;
    ASSERT_EQ(MMSYSERR_NOERROR, mmioAdvance(file, &info, MMIO_READ));
    EXPECT_EQ(info.pchNext, info.pchEndRead);
    // A position outside the buffer is refused.
    MMIOINFO wrong = info;
    wrong.pchNext = info.pchEndRead + 1;
    EXPECT_EQ(MMSYSERR_INVALPARAM, mmioSetInfo(file, &wrong, 0));
    ASSERT_EQ(MMSYSERR_NOERROR, mmioSetInfo(file, &info, 0));
    // The position moved only through the pointers, so the file learns of it from mmioSetInfo.
    EXPECT_EQ(10, mmioSeek(file, 0, SEEK_CUR));
}

TEST(MultimediaFile, FilesRefillTheirBufferAcrossItsEnd) {
    ScratchFolder folder;
    // Three full buffers and 5 bytes make the last refill a partial one.
    const Bytes bytes = pattern(3 * MMIO_DEFAULTBUFFER + 5);
    HMMIO file = mmioOpenA(folder.write("big.bin", bytes).c_str(), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    ASSERT_NE(nullptr, file);
    Bytes read;
    MMIOINFO info;
    ASSERT_EQ(MMSYSERR_NOERROR, mmioGetInfo(file, &info, 0));
    for (;;) {
        // Refill only once the buffer is used up; if the pointers are still equal afterwards, the
        // file has ended.
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(MMSYSERR_NOERROR, mmioAdvance(file, &info, MMIO_READ));
            if (info.pchNext == info.pchEndRead) break;
        }
        read.push_back(static_cast<uint8_t>(*info.pchNext++));
    }
    EXPECT_EQ(bytes, read);
    EXPECT_EQ(MMSYSERR_NOERROR, mmioSetInfo(file, &info, 0));
    EXPECT_EQ(MMSYSERR_NOERROR, mmioClose(file, 0));

    MMIOINFO failure;
    EXPECT_EQ(nullptr, mmioOpenA(folder.path("none.bin").c_str(), &failure, MMIO_READ));
    // With no handle to query, the reason for the failure comes back in the caller's info.
    EXPECT_EQ(MMIOERR_FILENOTFOUND, failure.wErrorRet);
    // The file exists here, so it is the write mode that is refused.
    EXPECT_EQ(nullptr, mmioOpenA(folder.path("big.bin").c_str(), nullptr, MMIO_WRITE));
}

}  // namespace
}  // namespace zarnith::test
