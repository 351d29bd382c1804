/* The OpenAL Soft extension names the sound host refers to, for the browser's OpenAL, which
   has none of these extensions (alcIsExtensionPresent says so, so none is ever called). The
   values are those of the extensions' published specifications. */
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_MONO_SOFT 0x1500
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
#define ALC_OUTPUT_LIMITER_SOFT 0x199A

typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar* deviceName);
typedef ALCboolean (*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice* device, ALCsizei frequency, ALCenum channels,
                                                       ALCenum type);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);
typedef ALCboolean (*LPALCRESETDEVICESOFT)(ALCdevice* device, const ALCint* attributes);
