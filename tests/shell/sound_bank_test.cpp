/*
 * Drives SoundBank against the recording sound device of the fake host, checking what initialize
 * asks of that device and what createCue returns and writes when it cannot make a cue. The fixture
 * gives each test a fresh host, so the buffer descriptions counted in host.sound come from that
 * test alone. Failures are chosen by setting results on the host or the device record before the
 * bank is called. No cue is made successfully here.
 */
#include "shell/sound_bank.h"

#include "shell_fixture.h"
#include "support/case_name.h"

namespace zarnith::fakes {
namespace {

using SoundBankTest = ShellFixture;

struct PrimaryFormatCase {
    const char* name;
    DWORD channels;
    DWORD rate;
    DWORD bits;
    // Bytes per frame, channels * bits / 8: 2 * 16 / 8 = 4 in the first case, which at 22050
    // frames a second gives 88200 bytes.
    WORD blockAlign;
    DWORD bytesPerSecond;
};

const PrimaryFormatCase primaryFormatCases[] = {
    {"16-bit stereo at 22050", 2, 22050, 16, 4, 88200},
    {"8-bit mono at 11025", 1, 11025, 8, 1, 11025},
    {"8-bit stereo at 44100", 2, 44100, 8, 2, 88200},
};

class SoundBankPrimaryFormat : public SoundBankTest, public testing::WithParamInterface<PrimaryFormatCase> {};

TEST_P(SoundBankPrimaryFormat, InitializeOpensTheDeviceAndSetsIt) {
    const PrimaryFormatCase& c = GetParam();
    const HWND window = windows().handle;
    host.sound = std::make_shared<SoundDeviceRecord>();
    SoundDeviceRecord& device = *host.sound;
    {
        // The bank has its own scope so that its destructor has run before the last check. The
        // record is held by host.sound and can still be read then.
        SoundBank bank;
        EXPECT_EQ(S_OK, bank.initialize(window, DSSCL_PRIORITY, c.channels, c.rate, c.bits));
        EXPECT_NE(nullptr, bank.soundDevice());
        EXPECT_EQ(window, device.window);
        EXPECT_EQ(DSSCL_PRIORITY, device.level);

        ASSERT_EQ(1u, device.bufferDescs.size());
        // Five four-byte fields and a 16-byte GUID: the size of this structure with 32-bit
        // pointers.
        EXPECT_EQ(36u, device.bufferDescs[0].dwSize);
        EXPECT_EQ(DSBCAPS_PRIMARYBUFFER, device.bufferDescs[0].dwFlags);
        // DirectSound wants a primary buffer described with no size and no format; the format
        // follows through SetFormat.
        EXPECT_EQ(0u, device.bufferDescs[0].dwBufferBytes);
        EXPECT_EQ(nullptr, device.bufferDescs[0].lpwfxFormat);

        const BufferRecord& primary = *device.buffers[0];
        ASSERT_EQ(1u, primary.formats.size());
        const WAVEFORMATEX& format = primary.formats[0];
        EXPECT_EQ(WAVE_FORMAT_PCM, format.wFormatTag);
        EXPECT_EQ(c.channels, format.nChannels);
        EXPECT_EQ(c.rate, format.nSamplesPerSec);
        EXPECT_EQ(c.bits, format.wBitsPerSample);
        EXPECT_EQ(c.blockAlign, format.nBlockAlign);
        EXPECT_EQ(c.bytesPerSecond, format.nAvgBytesPerSec);
        EXPECT_EQ(0u, format.cbSize);
        // The bank is still alive here, so it let go of the primary buffer as soon as the format
        // was set.
        EXPECT_FALSE(primary.alive);
    }
    EXPECT_FALSE(device.alive);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundBankPrimaryFormat, testing::ValuesIn(primaryFormatCases), test::CaseName());

TEST_F(SoundBankTest, InitializeReportsAMissingOrRefusingDevice) {
    host.soundResult = DSERR_NODRIVER;
    SoundBank bank;
    EXPECT_EQ(DSERR_NODRIVER, bank.initialize(windows().handle, DSSCL_PRIORITY, 2, 22050, 16));
    EXPECT_EQ(nullptr, bank.soundDevice());
    EXPECT_EQ(CO_E_NOTINITIALIZED, bank.setPrimaryFormat(2, 22050, 16));

    // The same bank tries again, now with a device that opens but refuses the cooperative level.
    // The empty description list shows that initialize stops before it asks for a primary buffer.
    host.soundResult = S_OK;
    host.sound->levelResult = DSERR_INVALIDCALL;
    EXPECT_EQ(DSERR_INVALIDCALL, bank.initialize(windows().handle, DSSCL_PRIORITY, 2, 22050, 16));
    EXPECT_TRUE(host.sound->bufferDescs.empty());
}

TEST_F(SoundBankTest, CreateCueBeforeInitializeLeavesTheCueEmpty) {
    SoundBank bank;
    // A junk address that is never dereferenced: finding null afterwards proves that createCue
    // wrote the output.
    SoundCue* cue = reinterpret_cast<SoundCue*>(static_cast<uintptr_t>(0x10));
    EXPECT_EQ(CO_E_NOTINITIALIZED, bank.createCue(&cue, "laser.wav", 0, GUID_NULL, 5));
    EXPECT_EQ(nullptr, cue);
}

struct CueArgumentsCase {
    const char* name;
    // False passes a null output pointer, so there is no cue to look at afterwards.
    bool output;
    const char* file;
    DWORD buffers;
    HRESULT expected;
};

const CueArgumentsCase cueArgumentsCases[] = {
    {"no file name", true, nullptr, 5, E_INVALIDARG},
    {"no output", false, "laser.wav", 5, E_INVALIDARG},
    {"no buffers", true, "laser.wav", 0, E_INVALIDARG},
    {"file cannot be read", true, "no-such-sound.wav", 5, E_FAIL},
};

class SoundBankCueArguments : public SoundBankTest, public testing::WithParamInterface<CueArgumentsCase> {};

TEST_P(SoundBankCueArguments, CreateCueChecksThemAndLeavesTheCueEmptyOnFailure) {
    const CueArgumentsCase& c = GetParam();
    SoundBank bank;
    ASSERT_EQ(S_OK, bank.initialize(windows().handle, DSSCL_PRIORITY, 2, 22050, 16));
    SoundCue* cue = reinterpret_cast<SoundCue*>(static_cast<uintptr_t>(0x10));
    EXPECT_EQ(c.expected, bank.createCue(c.output ? &cue : nullptr, c.file, DSBCAPS_CTRLVOLUME, GUID_NULL, c.buffers));
    if (c.output) {
        EXPECT_EQ(nullptr, cue);
    }
    // Only the primary buffer was ever made.
    EXPECT_EQ(1u, host.sound->bufferDescs.size());
}

INSTANTIATE_TEST_SUITE_P(Arguments, SoundBankCueArguments, testing::ValuesIn(cueArgumentsCases), test::CaseName());

}  // namespace
}  // namespace zarnith::fakes
