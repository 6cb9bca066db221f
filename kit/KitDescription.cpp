#include "KitDescription.h"

#include "PadSettingRanges.h"

#include <tuple>

namespace
{
    namespace R = PadSettingRanges;

    auto settingsOf (const KitPadDescription& p)
    {
        return std::tie (p.name, p.colour, p.midiNote, p.volume, p.pan, p.pitch, p.oneShot, p.chokeGroup,
                         p.outputBus, p.voices, p.velocityTracking, p.attack, p.decay, p.sustain, p.release, p.filterCutoff,
                         p.filterResonance, p.compressorEnabled, p.compressorThreshold, p.compressorRatio,
                         p.eqEnabled, p.eqLowGain, p.eqMidGain, p.eqHighGain, p.distortionEnabled,
                         p.distortionDrive, p.distortionMix, p.reverbEnabled, p.reverbSize, p.reverbDecay);
    }
}

bool KitSampleDescription::operator== (const KitSampleDescription& other) const noexcept
{
    return path == other.path && gainDb == other.gainDb && pitchSemitones == other.pitchSemitones;
}

bool KitLayerDescription::operator== (const KitLayerDescription& other) const noexcept
{
    return velocityLow == other.velocityLow && velocityHigh == other.velocityHigh && samples == other.samples;
}

bool KitSampleSource::operator== (const KitSampleSource& other) const noexcept
{
    return path == other.path && layers == other.layers;
}

bool KitPadDescription::operator== (const KitPadDescription& other) const noexcept
{
    return settingsOf (*this) == settingsOf (other) && sample == other.sample;
}

bool KitMasterDescription::operator== (const KitMasterDescription& other) const noexcept
{
    return volume == other.volume && pan == other.pan && tune == other.tune && limiterEnabled == other.limiterEnabled;
}

bool KitDescription::operator== (const KitDescription& other) const noexcept
{
    return master == other.master && multiOut == other.multiOut && numPads == other.numPads && pads == other.pads;
}

void KitPadDescription::holdToRanges() noexcept
{
    volume = R::volume.clamp (volume);
    pan = R::pan.clamp (pan);
    pitch = R::pitch.clamp (pitch);
    chokeGroup = R::chokeGroup.clamp (chokeGroup);
    outputBus = R::outputBus.orDefault (outputBus);
    voices = R::voices.clamp (voices);
    velocityTracking = R::velocityTracking.clamp (velocityTracking);
    attack = R::attack.clamp (attack);
    decay = R::decay.clamp (decay);
    sustain = R::sustain.clamp (sustain);
    release = R::release.clamp (release);
    filterCutoff = R::filterCutoff.clamp (filterCutoff);
    filterResonance = R::filterResonance.clamp (filterResonance);
    compressorThreshold = R::compressorThreshold.clamp (compressorThreshold);
    compressorRatio = R::compressorRatio.clamp (compressorRatio);
    eqLowGain = R::eqGain.clamp (eqLowGain);
    eqMidGain = R::eqGain.clamp (eqMidGain);
    eqHighGain = R::eqGain.clamp (eqHighGain);
    distortionDrive = R::distortionDrive.clamp (distortionDrive);
    distortionMix = R::distortionMix.clamp (distortionMix);
    reverbSize = R::reverbSize.clamp (reverbSize);
    reverbDecay = R::reverbDecay.clamp (reverbDecay);

    for (auto& layer : sample.layers)
    {
        layer.velocityLow = R::layerVelocity.clamp (layer.velocityLow);
        layer.velocityHigh = R::layerVelocity.clamp (layer.velocityHigh);

        for (auto& s : layer.samples)
        {
            s.gainDb = R::sampleGainDb.clamp (s.gainDb);
            s.pitchSemitones = R::samplePitch.clamp (s.pitchSemitones);
        }
    }
}

void KitDescription::holdToRanges() noexcept
{
    numPads = R::numPads.clamp (numPads);

    if (pads.size() > (size_t) maxPads)
        pads.resize ((size_t) maxPads);

    for (auto& pad : pads)
        pad.holdToRanges();

    master.volume = R::masterVolume.clamp (master.volume);
    master.pan = R::masterPan.clamp (master.pan);
    master.tune = R::masterTune.clamp (master.tune);
}
