// menuloop.wav: the menu music, an original piece of about 70 seconds in A minor (pad, bass,
// arpeggio, lead and drums with a ping-pong echo), 16-bit stereo at 22050 Hz.
#pragma once

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class MusicComposer {
public:
    static void generate(AssetStore& store);
};

}  // namespace zarnith::assetgen
