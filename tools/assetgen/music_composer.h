// menuloop.wav: the menu music, an original piece of about four minutes in A minor that passes
// through a calm interlude and a D minor section: nine sections, each with its own chords, tune
// and instruments (pad, bass, arpeggio, strings, two lead voices and drums) over a mono echo;
// 16-bit mono at 22050 Hz. The game plays it once through, so it is long enough that a player
// in the menus rarely hears it end, and it keeps changing so it never sounds like a loop.
#pragma once

#include "assetgen/asset_store.h"

namespace zarnith::assetgen {

class MusicComposer {
public:
    static void generate(AssetStore& store);
};

}  // namespace zarnith::assetgen
