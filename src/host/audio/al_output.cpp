/*
 * Opens an OpenAL device with its context, for playback or for rendering into memory, and ties
 * both to one shared object that closes them with its last owner. The two factories undo what they
 * opened when a step fails, and leave the new context current when they succeed. The current
 * context is shared by the whole process, so callers use select() before their AL calls. The
 * mixing rate can be changed later by resetting the device in place.
 */
#include "host/audio/al_output.h"

#include <new>

namespace zarnith {

namespace {

// The lookup returns an untyped pointer, so the caller must name the type that belongs to the
// function. A null device looks up functions before any device is open.
template <typename Function>
Function alcFunction(ALCdevice* device, const char* name) {
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

}  // namespace

std::shared_ptr<AlOutput> AlOutput::openDefault() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        alcCloseDevice(device);
        return nullptr;
    }
    std::shared_ptr<AlOutput> output(new (std::nothrow) AlOutput());
    // No object owns the handles yet, so they are closed by hand, the context before its device.
    if (output == nullptr) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    output->device_ = device;
    output->context_ = context;
    // Without the extension resetDevice_ stays null, which setMixingRate takes as a device that
    // keeps its own rate.
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
        output->resetDevice_ = alcFunction<LPALCRESETDEVICESOFT>(device, "alcResetDeviceSOFT");
    output->select();
    return output;
}

const char* AlOutput::deviceName() const {
    const ALCchar* name = device_ != nullptr ? alcGetString(device_, ALC_DEVICE_SPECIFIER) : nullptr;
    return name != nullptr ? name : "";
}

std::shared_ptr<AlOutput> AlOutput::openLoopback(DWORD rate, int channels) {
    if (channels != 1 && channels != 2) return nullptr;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto openLoopbackDevice = alcFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto formatSupported = alcFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    auto renderSamples = alcFunction<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
    if (openLoopbackDevice == nullptr || formatSupported == nullptr || renderSamples == nullptr) return nullptr;

    ALCdevice* device = openLoopbackDevice(nullptr);
    if (device == nullptr) return nullptr;
    const ALCenum layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    // Asked before the context is made: 44100 and 2 channels, for example, must be supported as
    // stereo float at 44100 Hz.
    if (!formatSupported(device, static_cast<ALCsizei>(rate), layout, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return nullptr;
    }
    // No limiter: what is rendered is the plain sum of the sources.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(rate), ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    // A failed context and a failed allocation both end as a null output, so one cleanup serves
    // both and has to test the context.
    std::shared_ptr<AlOutput> output(context != nullptr ? new (std::nothrow) AlOutput() : nullptr);
    if (output == nullptr) {
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    output->device_ = device;
    output->context_ = context;
    output->loopback_ = true;
    output->channels_ = channels;
    output->renderSamples_ = renderSamples;
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
        output->resetDevice_ = alcFunction<LPALCRESETDEVICESOFT>(device, "alcResetDeviceSOFT");
    output->select();
    return output;
}

AlOutput::~AlOutput() {
    // The context must not be current when it is destroyed. If another output's context is
    // current, it is left alone.
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    if (context_ != nullptr) alcDestroyContext(context_);
    if (device_ != nullptr) alcCloseDevice(device_);
}

void AlOutput::select() {
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

HRESULT AlOutput::setMixingRate(DWORD rate) {
    // An equal rate returns early and spares the device a reset.
    if (rate == mixingRate()) return S_OK;
    if (resetDevice_ == nullptr) return S_OK;
    const ALCint rateAttribute = static_cast<ALCint>(rate);
    ALCboolean reset = ALC_FALSE;
    // A loopback device needs its whole render format again at a reset, so the list repeats the
    // channels, the sample type and the disabled limiter beside the new rate. A playback device is
    // given the rate alone.
    if (loopback_) {
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, channels_ == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rateAttribute,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        reset = resetDevice_(device_, attributes);
    } else {
        const ALCint attributes[] = {ALC_FREQUENCY, rateAttribute, 0};
        reset = resetDevice_(device_, attributes);
    }
    return reset ? S_OK : E_FAIL;
}

DWORD AlOutput::mixingRate() const {
    ALCint rate = 0;
    alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
    // A rate that could not be read stays 0.
    return rate > 0 ? static_cast<DWORD>(rate) : 0;
}

bool AlOutput::render(float* samples, int frames) {
    // For stereo, 256 frames fill 512 floats.
    if (!loopback_ || samples == nullptr || frames <= 0) return false;
    renderSamples_(device_, samples, frames);
    return true;
}

}  // namespace zarnith
