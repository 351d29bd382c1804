/*
 * Plays a tune and fills sound buffers on an audio device that makes no sound, checking result
 * codes, counters and reported levels. Music goes through a chain: the loader reads a segment from
 * a wave file, the performance is initialised, the segment is downloaded to it and only then can
 * it play. Time moves only when a test advances the fixture's clock, so the end of a tune can be
 * checked without waiting. Objects are counted by reference, and several tests end by expecting a
 * count of zero.
 */
#include "host/headless/headless_audio.h"

#include "host/headless/headless_sound_buffer.h"
#include "shell/wave_bytes.h"

#include <gtest/gtest.h>

namespace zarnith::test {
namespace {

// The clock is declared before the audio built on it, since members are constructed in declaration
// order and destroyed in reverse.
class HeadlessAudioTest : public ::testing::Test {
protected:
    // The cast from void is unchecked, so T must be the interface that classId stands for. A
    // refused class records a failure and returns null; otherwise the caller releases the object.
    template <typename T>
    T* make(const GUID& classId) {
        void* object = nullptr;
        EXPECT_EQ(S_OK, audio.createMusicObject(classId, &object));
        return static_cast<T*>(object);
    }

    HeadlessWindowSystem clock;
    HeadlessAudio audio{clock};
    ScratchFolder folder;
};

TEST_F(HeadlessAudioTest, MusicCountsStartsAndStopsAndEndsAfterOnePlayThrough) {
    // Half a second of tune.
    folder.write("menuloop.wav", pcmWave(2, 22050, 16, Bytes(22050 * 2, 0)));
    // Widens the path one char at a time, which is right only for ASCII paths.
    const std::wstring path = std::wstring(folder.path().begin(), folder.path().end()) + L"/menuloop.wav";

    auto* loader = make<IDirectMusicLoader8>(CLSID_DirectMusicLoader);
    auto* performance = make<IDirectMusicPerformance8>(CLSID_DirectMusicPerformance);
    ASSERT_NE(nullptr, loader);
    ASSERT_NE(nullptr, performance);
    void* object = nullptr;
    ASSERT_EQ(S_OK, loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, path.c_str(),
                                               &object));
    auto* segment = static_cast<IDirectMusicSegment8*>(object);
    // Not playable before the performance is set up and the segment downloaded to it.
    EXPECT_EQ(E_FAIL, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_DYNAMIC_MONO, 64, DMUS_AUDIOF_ALL,
                                           nullptr));
    ASSERT_EQ(S_OK, segment->Download(performance));
    EXPECT_FALSE(audio.musicPlaying());

    EXPECT_EQ(S_OK, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(audio.musicPlaying());
    // The tune has 44100 bytes at 4 bytes a frame, so 11025 frames or 0.5 seconds. At 0.49 it
    // still plays; at 0.51 it is over.
    clock.advance(0.49f);
    EXPECT_TRUE(audio.musicPlaying());
    clock.advance(0.02f);
    EXPECT_FALSE(audio.musicPlaying());

    performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(S_OK, performance->Stop(nullptr, nullptr, 0, 0));
    EXPECT_FALSE(audio.musicPlaying());
    // The play refused before InitAudio is not counted as a start. The first tune ran out by
    // itself, so only the explicit Stop counts as a stop.
    EXPECT_EQ(2u, audio.musicStarts());
    EXPECT_EQ(1u, audio.musicStops());

    EXPECT_EQ(S_OK, performance->CloseDown());
    EXPECT_EQ(E_FAIL, performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
    // The segment goes last and still reaches zero, so neither the loader nor the performance kept
    // a reference to it.
    EXPECT_EQ(0u, loader->Release());
    EXPECT_EQ(0u, performance->Release());
    EXPECT_EQ(0u, segment->Release());
}

TEST_F(HeadlessAudioTest, TheLoaderRefusesMissingFilesAndOtherClasses) {
    auto* loader = make<IDirectMusicLoader8>(CLSID_DirectMusicLoader);
    ASSERT_NE(nullptr, loader);
    // Starts as a non-null value, so the null check below proves that a failed load clears it.
    void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10));
    EXPECT_EQ(E_FAIL, loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                                 L"no-such-tune.wav", &object));
    EXPECT_EQ(nullptr, object);
    // This test writes no menuloop.wav, yet the answer is E_NOINTERFACE and not E_FAIL: the class
    // decides first.
    EXPECT_EQ(E_NOINTERFACE, loader->LoadObjectFromFile(CLSID_DirectMusicLoader, IID_IDirectMusicSegment8,
                                                        L"menuloop.wav", &object));
    loader->Release();

    // A segment comes from the loader, not from direct creation.
    EXPECT_EQ(E_NOINTERFACE, audio.createMusicObject(CLSID_DirectMusicSegment, &object));
    audio.setDeviceAvailable(false);
    EXPECT_EQ(E_NOINTERFACE, audio.createMusicObject(CLSID_DirectMusicPerformance, &object));
    IDirectSound8* sound = nullptr;
    EXPECT_EQ(DSERR_NODRIVER, audio.createSound(&sound));
    EXPECT_EQ(nullptr, sound);
}

// Keeps volumes and frequencies in one list, so their order across both kinds can be checked. The
// 64-bit value holds a signed volume and an unsigned frequency alike.
struct Levels : HeadlessSoundListener {
    void bufferVolumeSet(IDirectSoundBuffer* buffer, LONG volume) override {
        heard.push_back({buffer, volume});
    }
    void bufferFrequencySet(IDirectSoundBuffer* buffer, DWORD frequency) override {
        heard.push_back({buffer, static_cast<int64_t>(frequency)});
    }
    std::vector<std::pair<IDirectSoundBuffer*, int64_t>> heard;
};

TEST_F(HeadlessAudioTest, BuffersCheckTheirArgumentsAndReportLevelsFirst) {
    IDirectSound8* sound = nullptr;
    ASSERT_EQ(S_OK, audio.createSound(&sound));
    Levels levels;
    audio.setListener(&levels);

    // The numbers must agree: 2 channels of 16 bits make a 4-byte block, and 22050 blocks make
    // 88200 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    DSBUFFERDESC desc;
    // Only volume control is asked for, which is why SetFrequency is refused below.
    desc.dwFlags = DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = 400;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(S_OK, sound->CreateSoundBuffer(&desc, &buffer, nullptr));

    EXPECT_EQ(S_OK, buffer->SetVolume(-500));
    // Reported even when refused.
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, buffer->SetFrequency(11025));
    const std::vector<std::pair<IDirectSoundBuffer*, int64_t>> expected = {{buffer, -500}, {buffer, 11025}};
    EXPECT_EQ(expected, levels.heard);
    // levels is a local and dies before the fixture's audio, so the pointer is taken back.
    audio.setListener(nullptr);

    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    // Offset 400 is one past the last byte, and 401 bytes are more than the buffer has.
    EXPECT_EQ(E_INVALIDARG, buffer->Lock(400, 4, &part1, &bytes1, &part2, &bytes2, 0));
    EXPECT_EQ(E_INVALIDARG, buffer->Lock(0, 401, &part1, &bytes1, &part2, &bytes2, 0));
    // The lock wraps: bytes 300 to 399 form the first part, and the remaining 100 start again at
    // 0.
    ASSERT_EQ(S_OK, buffer->Lock(300, 200, &part1, &bytes1, &part2, &bytes2, 0));
    EXPECT_EQ(100u, bytes1);
    EXPECT_EQ(100u, bytes2);
    EXPECT_EQ(DSERR_INVALIDCALL, buffer->Lock(0, 4, &part1, &bytes1, nullptr, nullptr, 0));
    EXPECT_EQ(S_OK, buffer->Unlock(part1, bytes1, part2, bytes2));
    EXPECT_EQ(DSERR_INVALIDCALL, buffer->Unlock(part1, bytes1, part2, bytes2));
    EXPECT_EQ(E_INVALIDARG, buffer->SetCurrentPosition(400));
    // Positions are rounded down to a whole 4-byte block, so 7 reads back as 4.
    EXPECT_EQ(S_OK, buffer->SetCurrentPosition(7));
    DWORD position = 0;
    buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(4u, position);

    desc.dwBufferBytes = 0;
    IDirectSoundBuffer* refused = nullptr;
    EXPECT_EQ(E_INVALIDARG, sound->CreateSoundBuffer(&desc, &refused, nullptr));
    desc.dwBufferBytes = 400;
    // desc still points at format, so this change reaches the next call. Two 16-bit channels need
    // a block of 4, not 3.
    format.nBlockAlign = 3;
    EXPECT_EQ(DSERR_BADFORMAT, sound->CreateSoundBuffer(&desc, &refused, nullptr));
    EXPECT_EQ(nullptr, refused);

    // A duplicate needs a buffer of the same device.
    IDirectSound8* other = nullptr;
    ASSERT_EQ(S_OK, audio.createSound(&other));
    IDirectSoundBuffer* duplicate = nullptr;
    // The source buffer was made by sound, not by other. Both come from the same audio device, and
    // that is enough.
    EXPECT_EQ(S_OK, other->DuplicateSoundBuffer(buffer, &duplicate));
    if (duplicate != nullptr) duplicate->Release();
    EXPECT_EQ(E_INVALIDARG, other->DuplicateSoundBuffer(nullptr, &duplicate));

    EXPECT_EQ(0u, buffer->Release());
    other->Release();
    sound->Release();
}

}  // namespace
}  // namespace zarnith::test
