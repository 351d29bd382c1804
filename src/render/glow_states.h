// The render states of an engine flame's glow: unlit, added onto what is behind it (source
// colour times itself plus the destination), pulled towards the camera so it does not fight
// the hull for depth, and left out of the depth buffer.
#pragma once

#include "platform/d3dx.h"

namespace zarnith {

void setGlowStates(IDirect3DDevice8* device);

}  // namespace zarnith
