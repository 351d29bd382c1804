// The simulator's cue record: operations and buffer-0 level changes, named by file, in order.
#include "sim/cue_log.h"

#include "shell/audio_host.h"
#include "shell/sound_bank.h"
#include "shell/wave_bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace zarnith::test {
namespace {

TEST(CueLog, RecordsOperationsAndFirstBufferLevelsInCallOrder) {
    AudioHost host;
    CueLog log(host.audio);
    SoundBank bank;
    ASSERT_EQ(S_OK, bank.initialize(nullptr, DSSCL_PRIORITY, 2, 22050, 16));
    ScratchFolder folder;
    const std::string engine = folder.write("engine.wav", pcmWave(1, 22050, 16, pattern(400)));
    const std::string laser = folder.write("laser.wav", pcmWave(1, 22050, 16, pattern(400)));
    SoundCue* engineCue = nullptr;
    SoundCue* laserCue = nullptr;
    ASSERT_EQ(S_OK, bank.createCue(&engineCue, engine.c_str(), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY,
                                   GUID_NULL, 5));
    ASSERT_EQ(S_OK, bank.createCue(&laserCue, laser.c_str(), 0, GUID_NULL, 5));
    // Making the cues is not an operation of the game.
    EXPECT_TRUE(log.entries().empty());

    engineCue->play(0, DSBPLAY_LOOPING);
    engineCue->buffer(0)->SetFrequency(4000);
    laserCue->stop();
    laserCue->rewind();
    laserCue->play(0, 0);
    engineCue->buffer(0)->SetVolume(-10000);
    // Not a level change of buffer 0.
    engineCue->buffer(1)->SetVolume(-20);

    JsonWriter json;
    log.write(json);
    const std::string expected = "[{\"file\":\"" + engine + "\",\"op\":\"play\",\"value\":1},{\"file\":\"" + engine +
                                 "\",\"op\":\"frequency\",\"value\":4000},{\"file\":\"" + laser +
                                 "\",\"op\":\"stop\",\"value\":0},{\"file\":\"" + laser +
                                 "\",\"op\":\"rewind\",\"value\":0},{\"file\":\"" + laser +
                                 "\",\"op\":\"play\",\"value\":0},{\"file\":\"" + engine +
                                 "\",\"op\":\"volume\",\"value\":-10000}]";
    EXPECT_EQ(expected, json.text());

    log.clear();
    IDirectSoundBuffer* stale = engineCue->buffer(0);
    delete engineCue;
    delete laserCue;
    // A buffer of a deleted cue is no longer known (nor alive): nothing is recorded for it.
    (void)stale;
    EXPECT_TRUE(log.entries().empty());

    JsonWriter music;
    writeMusicState(music, host.audio);
    EXPECT_EQ("{\"playing\":false,\"starts\":0,\"stops\":0}", music.text());
}

}  // namespace
}  // namespace zarnith::test
