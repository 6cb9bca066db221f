#include "DrumPad.h"

#include "PanLaw.h"
#include "StreamedSamples.h"

#include "SampleSetLoader.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
    constexpr float lowPassBypassCutoff = 19900.0f;

    float lowPassDesignFrequency (float cutoff, double sampleRate) noexcept
    {
        if (cutoff < 20.0f)
            return 20.0f;

        return std::min (cutoff, (float) (0.49 * sampleRate));
    }

    // A Q of 0 or below would make infinite coefficients and silence the pad for good.
    PadVoice::Biquad designLowPass (double sampleRate, float cutoff, float resonance) noexcept
    {
        const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
            sampleRate, lowPassDesignFrequency (cutoff, sampleRate), juce::jmax (0.01f, resonance));
        const float a0inv = 1.0f / c[3];
        return { c[0] * a0inv, c[1] * a0inv, c[2] * a0inv, c[4] * a0inv, c[5] * a0inv };
    }

    int framesFor (double seconds, double sampleRate) noexcept
    {
        return juce::jmax (1, (int) std::lround (seconds * sampleRate));
    }

    constexpr std::uint32_t slotBit (int slot) noexcept { return 1u << slot; }
}

DrumPad::DrumPad()
{
    resetRamps();
}

DrumPad::~DrumPad() = default;

//==============================================================================
void DrumPad::prepareToPlay (double newSampleRate, int samplesPerBlock, SampleRateConverter::Conversions* converted)
{
    sampleRate = newSampleRate;
    renderBuffer.setSize (2, juce::jmax (1, samplesPerBlock));
    renderBuffer.clear();

    // A design made for the previous rate would sit at the wrong frequency.
    lastFilterCutoff = filterCutoff.load();
    lastFilterResonance = filterResonance.load();
    lowPassDesign = designLowPass (sampleRate, lastFilterCutoff, lastFilterResonance);
    resetRamps();

    effects.prepare (sampleRate, samplesPerBlock);
    effectsHoldState = false;
    reset();

    // Audio is stopped: bring the samples to the new rate now rather than interpolating forever.
    // Hosts call this often with the rate they had: the samples have it already.
    const std::lock_guard<std::mutex> lock (publishLock);
    if (conversionRate.load() == sampleRate)
        return;

    conversionRate = sampleRate;
    auto current = handover.current();
    auto atRate = StreamedSamples::streamLongOnes (SampleRateConverter::toRate (current, sampleRate, converted),
                                                   streamLongerThan.load());
    if (atRate != current)
        handover.publish (std::move (atRate));
}

void DrumPad::reset()
{
    silenceVoices();
    if (effectsHoldState)
        effects.reset(); // clearing a reverb's delay lines is not free: only when it has run
    effectsHoldState = false;
    effectTailRunning = false;
    tailQuietFrames = 0;
    silenceFramesLeft = 0;
    numPendingHits = 0;
    rampsFollowSound = false;
}

void DrumPad::resetRamps() noexcept
{
    leftGainRamp.reset (sampleRate, SettingRamp::seconds);
    rightGainRamp.reset (sampleRate, SettingRamp::seconds);
    cutoffRamp.reset (sampleRate, SettingRamp::seconds);
    resonanceRamp.reset (sampleRate, SettingRamp::seconds);
    rampsFollowSound = false;
}

//==============================================================================
bool DrumPad::loadSample (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    auto set = SampleSetLoader::fromFile (file, formatManager, conversionRate.load());

    if (set == nullptr)
        return false;

    KitSampleSource source;
    source.path = file;
    setSamples (std::move (set), source, false);
    return true;
}

bool DrumPad::loadLayersFromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager)
{
    auto set = SampleSetLoader::fromFolder (folder, formatManager, conversionRate.load());

    if (set == nullptr)
        return false;

    KitSampleSource source;
    source.path = folder;
    setSamples (std::move (set), source, false);
    return true;
}

void DrumPad::clearSample()
{
    setSamples (nullptr, {}, false);
}

SampleSet::Ptr DrumPad::atPublishedForm (SampleSet::Ptr set) const
{
    return StreamedSamples::streamLongOnes (SampleRateConverter::toRate (std::move (set), conversionRate.load()),
                                            streamLongerThan.load());
}

void DrumPad::readStreamsWith (DiskStreamer* reader)
{
    for (auto& voice : voicePool)
        voice.streamFrom (reader);
}

void DrumPad::streamSamplesLongerThan (double longerThanSeconds)
{
    const std::lock_guard<std::mutex> lock (publishLock);
    streamLongerThan = longerThanSeconds;
    auto current = handover.current();
    auto streamed = StreamedSamples::streamLongOnes (current, longerThanSeconds);
    if (streamed != current)
        handover.publish (std::move (streamed));
}

void DrumPad::setSamples (SampleSet::Ptr set, const KitSampleSource& source, bool someMissing, bool freeNow)
{
    {
        const std::lock_guard<std::mutex> lock (publishLock);
        handover.publish (atPublishedForm (std::move (set)), freeNow);
    }
    recordSource (source, someMissing);
}

void DrumPad::freeReplacedSamples()
{
    handover.freeRetiredSoon();
}

void DrumPad::recordSource (const KitSampleSource& source, bool someMissing)
{
    {
        const juce::ScopedLock lock (labelLock);
        samplePath = source.path;
        sampleLayers = source.layers;
    }
    sampleMissing = someMissing;
}

KitSampleSource DrumPad::getSampleSource() const
{
    KitSampleSource source;
    {
        const juce::ScopedLock lock (labelLock);
        source.path = samplePath;
        source.layers = sampleLayers;
    }
    source.missing = sampleMissing.load();
    return source;
}

DrumPad::Label DrumPad::getLabel() const
{
    const juce::ScopedLock lock (labelLock);
    return { name, colour };
}

void DrumPad::setLabel (const juce::String& newName, juce::Colour newColour)
{
    const juce::ScopedLock lock (labelLock);
    name = newName;
    colour = newColour;
}

juce::File DrumPad::getSamplePath() const
{
    const juce::ScopedLock lock (labelLock);
    return samplePath;
}

bool DrumPad::hasSample() const
{
    auto set = handover.current();
    return set != nullptr && set->hasSample();
}

SampleSet::Ptr DrumPad::getSampleSet() const
{
    return handover.current();
}

void DrumPad::collectRetiredSamples()
{
    handover.collectRetired();
    copiesHandover.collectRetired();
}

bool DrumPad::isPlaying() const noexcept
{
    return playing.load() && audioGeneration.load (std::memory_order_relaxed) == handover.publishedGeneration();
}

LoadedSample::Ptr DrumPad::getDisplaySample() const
{
    auto set = handover.current();

    if (set == nullptr)
        return nullptr;

    // The audio thread's pointer may name a sample of a set already freed: only trust it if the
    // current set holds that address.
    const auto* shown = displayedSample.load();

    // Before a hit, what a hit at velocity 100 plays: the kit as it sounds when played firmly.
    if (shown == nullptr || ! set->holds (shown))
    {
        const auto choice = layerChoice.load (std::memory_order_relaxed) == 1 ? SampleSet::LayerChoice::firstInKitOrder
                                                                              : SampleSet::LayerChoice::lowestHolding;
        const auto* layer = set->chooseLayer (100.0f / 127.0f, choice);
        shown = layer != nullptr && ! layer->samples.isEmpty() ? layer->samples.getFirst() : set->firstSample();
    }

    return const_cast<LoadedSample*> (shown);
}

//==============================================================================
void DrumPad::requestTrigger (float newVelocity)
{
    commands.push ({ PadCommandQueue::Command::Type::trigger, newVelocity });
}

void DrumPad::requestStop()
{
    commands.push ({ PadCommandQueue::Command::Type::stop, 0.0f });
}

void DrumPad::requestChoke()
{
    commands.push ({ PadCommandQueue::Command::Type::choke, 0.0f });
}

void DrumPad::trigger (float newVelocity)
{
    const AudioScopes scopes (*this);
    syncWithPublished (scopes);
    triggerVoice (newVelocity);
}

void DrumPad::stop()
{
    const AudioScopes scopes (*this);
    syncWithPublished (scopes);
    stopVoices();
}

void DrumPad::syncWithPublished (const AudioScopes& scopes) noexcept
{
    const auto& scope = scopes.samples;
    if (scope.generation() != activeGeneration)
    {
        // New samples: drop every pointer into the old set before anything else reads it.
        activeGeneration = scope.generation();
        activeSet = scope.set();
        silenceVoices();
        audioGeneration.store (activeGeneration, std::memory_order_relaxed);
    }

    syncCopies (scopes.copies);

    commands.drain ([this] (const PadCommandQueue::Command& command) {
        if (! active)
            return; // pressed before the pad left the kit
        if (command.type == PadCommandQueue::Command::Type::trigger)
            triggerVoice (command.velocity);
        else if (command.type == PadCommandQueue::Command::Type::choke)
            chokeVoices();
        else
            stopVoices();
    });
}

void DrumPad::syncCopies (const PitchedCopiesHandover::AudioScope& scope) noexcept
{
    if (scope.generation() == activeCopiesGeneration)
        return;

    // New copies: a hit reading one they no longer hold goes on through the interpolator.
    activeCopiesGeneration = scope.generation();
    activeCopies = scope.set();
    for (auto& voice : voicePool)
        if (const auto* audio = voice.copyPlayed(); audio != nullptr && (activeCopies == nullptr || ! activeCopies->holds (audio)))
            voice.leaveCopy();
}

DrumPad::CopiesFor DrumPad::copiesWantedNow (float masterTune) const noexcept
{
    // The sum the audio thread makes (takeBlockSettings), so that the pitches compare equal.
    return { handover.publishedGeneration(), pitch.load (std::memory_order_relaxed) + masterTune, conversionRate.load() };
}

void DrumPad::makePitchedCopies (float masterTune, std::int64_t budgetBytes)
{
    const std::lock_guard<std::mutex> lock (copiesLock);
    const auto set = handover.current();
    const auto published = copiesHandover.current();
    CopiesFor wanted { set != nullptr ? set->generation : 0, pitch.load() + masterTune, conversionRate.load() };
    if (wanted == copiesMadeFor)
        return;

    PitchedCopies::Ptr made;
    if (set != nullptr && wanted.hostRate > 0.0)
    {
        const auto room = budgetBytes + (published != nullptr ? published->bytesHeld() : 0);
        made = PitchedCopies::make (*set, wanted.setGeneration, wanted.transpose, wanted.hostRate, published.get(), room);
    }

    copiesMadeFor = wanted;
    if (made != nullptr || (published != nullptr && ! published->copies.empty()))
        copiesHandover.publish (std::move (made));
}

bool DrumPad::pitchedCopiesDue (float masterTune)
{
    const std::unique_lock<std::mutex> lock (copiesLock, std::try_to_lock);
    if (! lock.owns_lock())
        return false; // being made now

    const auto wanted = copiesWantedNow (masterTune);
    const bool settled = wanted == copiesSeen;
    copiesSeen = wanted;
    return settled && wanted != copiesMadeFor;
}

std::int64_t DrumPad::pitchedCopyBytes() const
{
    const auto published = copiesHandover.current();
    return published != nullptr ? published->bytesHeld() : 0;
}

void DrumPad::setActive (bool shouldBeActive) noexcept
{
    if (shouldBeActive == active)
        return;

    // Presses queued for a pad that leaves the kit, or while it was out of it, never fire.
    commands.drain ([] (const PadCommandQueue::Command&) {});
    active = shouldBeActive;

    if (! active)
        fadeToSilence();
}

bool DrumPad::isSilent() const noexcept
{
    return activeVoices == 0 && ! effectTailRunning && silenceFramesLeft == 0;
}

void DrumPad::triggerVoice (float newVelocity) noexcept
{
    if (activeSet == nullptr)
        return;

    if (silenceFramesLeft > 0)
    {
        // The pad is fading everything out: the hit starts once it is quiet, a few ms on.
        if (numPendingHits < (int) pendingHits.size())
            pendingHits[(size_t) numPendingHits++] = newVelocity;
        return;
    }

    const int choice = layerChoice.load (std::memory_order_relaxed);

    if (choice == 2)
    {
        // Every layer holding the velocity sounds, each at its crossfade's gain; the hit's own
        // voices never make room for each other.
        int started = 0;
        for (auto* layer : activeSet->layers)
            if (layer->contains (newVelocity))
                if (const auto* sample = sampleForHit (*layer))
                    if (startVoice (*sample, *layer, newVelocity, layer->crossfadeGain (newVelocity), started))
                        ++started;
        ++hitCount;
        return;
    }

    auto* layer = activeSet->chooseLayer (newVelocity, choice == 1 ? SampleSet::LayerChoice::firstInKitOrder
                                                                   : SampleSet::LayerChoice::lowestHolding);
    const auto* sample = layer != nullptr ? sampleForHit (*layer) : nullptr;
    ++hitCount;

    if (sample != nullptr)
        startVoice (*sample, *layer, newVelocity, 1.0f, 0);
}

const LoadedSample* DrumPad::sampleForHit (SampleLayer& layer) const noexcept
{
    if (roundRobin.load (std::memory_order_relaxed) != 1)
        return layer.nextRoundRobinSample();

    // Each sample sounds on its own step of its sequence, counted over every hit of the pad.
    for (auto* candidate : layer.samples)
    {
        const auto length = (std::uint64_t) juce::jmax (1, candidate->sequenceLength);
        if ((int) (hitCount % length) + 1 == candidate->sequencePosition)
            return candidate;
    }
    return nullptr;
}

float DrumPad::levelForCurve (float curveLevel, float tracking, int curve) noexcept
{
    return curve == 2 ? 1.0f - tracking * curveLevel : (1.0f - tracking) + tracking * curveLevel;
}

float DrumPad::levelForVelocity (float velocity, float tracking, int curve) noexcept
{
    if (curve == 0)
        return (1.0f - tracking) + tracking * velocity;

    const float squared = velocity * velocity;
    return curve == 2 ? 1.0f - tracking * squared : (1.0f - tracking) + tracking * squared;
}

bool DrumPad::startVoice (const LoadedSample& sample, const SampleLayer& layer, float newVelocity, float gain,
                          int voicesOfThisHit) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const int slot = makeRoomForHit (juce::jlimit (minVoices, maxVoices, voices.load (relaxed)) + voicesOfThisHit,
                                     voicesOfThisHit);
    if (slot < 0)
        return false;
    const float tracking = juce::jlimit (0.0f, 1.0f, velocityTracking.load (relaxed));
    float level = layer.velocityCurve.empty() ? levelForVelocity (newVelocity, tracking, velocityCurve.load (relaxed))
                                              : levelForCurve (layer.curveLevel (newVelocity), tracking, velocityCurve.load (relaxed));
    if (gain != 1.0f)
        level *= gain;

    // A fresh random gain (up by 0..randomGain dB) and detune (within +-randomPitch cents) per hit.
    if (const float gainRange = randomGain.load (relaxed); gainRange > 0.0f)
        level *= juce::Decibels::decibelsToGain (gainRange * random.nextFloat());

    float detune = 0.0f;
    if (const float pitchRange = randomPitch.load (relaxed); pitchRange > 0.0f)
        detune = pitchRange * (2.0f * random.nextFloat() - 1.0f) / 100.0f;

    // At the pad's fixed pitch the hit reads the sample's pitched copy, once there is one.
    const PitchedCopies::Copy* copy = nullptr;
    if (detune == 0.0f && activeCopies != nullptr && activeCopies->serve (activeGeneration, sampleRate))
        copy = activeCopies->find (&sample);

    voicePool[(size_t) slot].start (sample, newVelocity, level, detune, envelopeTimes(), (float) sampleRate, ++hitsStarted, copy);
    hitsPlayed.store (hitsPlayed.load (relaxed) + 1, relaxed); // the tile's flash
    activeVoices |= slotBit (slot);
    newestSlot = slot;
    displayedSample.store (&sample, relaxed);
    playing = true;
    effectTailRunning = false;
    return true;
}

int DrumPad::makeRoomForHit (int limit, int voicesOfThisHit) noexcept
{
    // The voices this hit has started already are the newest; room is made from older hits only.
    const auto lastOfOlderHits = hitsStarted - (std::uint64_t) voicesOfThisHit;
    const auto ofThisHit = [&] (const PadVoice& voice) { return voice.isActive() && voice.startOrder() > lastOfOlderHits; };

    // Cutting a sounding hit dead clicks: the oldest fade out under the new one instead.
    const int fadeFrames = framesFor (limit == 1 ? retriggerFadeSeconds : voiceStealFadeSeconds, sampleRate);

    for (int sounding = numSoundingVoices(); sounding >= limit; --sounding)
    {
        int oldest = -1;
        for (int slot = 0; slot < voiceSlots; ++slot)
        {
            const auto& voice = voicePool[(size_t) slot];
            if (voice.isSounding() && ! ofThisHit (voice)
                && (oldest < 0 || voice.startOrder() < voicePool[(size_t) oldest].startOrder()))
                oldest = slot;
        }

        if (oldest < 0)
            break;

        voicePool[(size_t) oldest].fadeOut (fadeFrames);
        if (! voicePool[(size_t) oldest].isActive())
            activeVoices &= ~slotBit (oldest);
    }

    for (int slot = 0; slot < voiceSlots; ++slot)
        if ((activeVoices & slotBit (slot)) == 0)
            return slot;

    // Every slot busy: only a roll of more hits than slots within one fade gets here, and the
    // quietest fading hit is nearly gone anyway. A hit on more layers than there are slots plays
    // those it has room for.
    int quietest = -1;
    for (int slot = 0; slot < voiceSlots; ++slot)
        if (! ofThisHit (voicePool[(size_t) slot])
            && (quietest < 0 || voicePool[(size_t) slot].currentGain() < voicePool[(size_t) quietest].currentGain()))
            quietest = slot;

    if (quietest < 0)
        return -1;

    voicePool[(size_t) quietest].silence();
    activeVoices &= ~slotBit (quietest);
    return quietest;
}

int DrumPad::numSoundingVoices() const noexcept
{
    int sounding = 0;
    for (const auto& voice : voicePool)
        sounding += voice.isSounding() ? 1 : 0;
    return sounding;
}

void DrumPad::stopVoices() noexcept
{
    numPendingHits = 0; // released before it could sound

    for (int slot = 0; slot < voiceSlots; ++slot)
        if ((activeVoices & slotBit (slot)) != 0)
            voicePool[(size_t) slot].release();
}

void DrumPad::choke()
{
    const AudioScopes scopes (*this);
    syncWithPublished (scopes);
    chokeVoices();
}

void DrumPad::chokeVoices() noexcept
{
    const int mode = chokeMode.load (std::memory_order_relaxed);

    if (mode == 0)
    {
        stopVoices();
        return;
    }

    numPendingHits = 0;

    const double seconds = mode == 1 ? fastChokeSeconds : (double) chokeTime.load (std::memory_order_relaxed);
    const int frames = framesFor (seconds, sampleRate);

    for (int slot = 0; slot < voiceSlots; ++slot)
    {
        if ((activeVoices & slotBit (slot)) == 0)
            continue;

        voicePool[(size_t) slot].fadeOut (frames);
        if (! voicePool[(size_t) slot].isActive())
            activeVoices &= ~slotBit (slot);
    }
}

void DrumPad::silenceVoices() noexcept
{
    // Every slot, sounding or not: an ended voice still names the sample it played.
    for (auto& voice : voicePool)
        voice.silence();

    activeVoices = 0;
    displayedSample.store (nullptr, std::memory_order_relaxed);
    playing = false;
}

void DrumPad::fadeToSilence() noexcept
{
    if (silenceFramesLeft > 0)
        return; // already on its way

    if (isSilent())
    {
        reset(); // nothing heard, nothing to fade
        return;
    }

    silenceFrames = silenceFramesLeft = framesFor (silenceFadeSeconds, sampleRate);
}

void DrumPad::finishSilence() noexcept
{
    const int waiting = numPendingHits;
    reset();

    for (int i = 0; i < waiting; ++i)
        triggerVoice (pendingHits[(size_t) i]);
}

//==============================================================================
void DrumPad::updateLowPass (float cutoff, float resonance) noexcept
{
    // A resonance change alone redesigns too, so the Reso knob is heard at once.
    if (std::abs (cutoff - lastFilterCutoff) <= 1.0f && resonance == lastFilterResonance)
        return;

    lowPassDesign = designLowPass (sampleRate, cutoff, resonance);
    lastFilterCutoff = cutoff;
    lastFilterResonance = resonance;
}

void DrumPad::followSettings (float padVolume, float left, float right) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const float cutoff = std::max (1.0f, filterCutoff.load (relaxed)); // a ratio ramp needs a positive value
    const float resonance = filterResonance.load (relaxed);

    if (rampsFollowSound)
    {
        leftGainRamp.setTargetValue (padVolume * left);
        rightGainRamp.setTargetValue (padVolume * right);
        cutoffRamp.setTargetValue (cutoff);
        resonanceRamp.setTargetValue (resonance);
    }
    else
    {
        leftGainRamp.setCurrentAndTargetValue (padVolume * left);
        rightGainRamp.setCurrentAndTargetValue (padVolume * right);
        cutoffRamp.setCurrentAndTargetValue (cutoff);
        resonanceRamp.setCurrentAndTargetValue (resonance);
    }
}

void DrumPad::takeLowPass (PadVoice::BlockSettings& settings) noexcept
{
    // On while any part of a ramp is below the bypass, designed where the ramp is now.
    const float cutoff = cutoffRamp.getCurrentValue();
    settings.lowPassOn = std::min (cutoff, cutoffRamp.getTargetValue()) < lowPassBypassCutoff;
    updateLowPass (cutoff, resonanceRamp.getCurrentValue());
    settings.lowPass = lowPassDesign;
}

PadVoice::BlockSettings DrumPad::takeBlockSettings (float transposeSemitones) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    PadVoice::BlockSettings settings;
    settings.hostRate = sampleRate;
    settings.transposeSemitones = pitch.load (relaxed) + transposeSemitones;
    settings.volume = volume.load (relaxed);
    std::tie (settings.leftGain, settings.rightGain) = PanLaw::gains (pan.load (relaxed), panLaw.load (relaxed));
    settings.oneShot = oneShot.load (relaxed);
    // The ramps follow the very values the voices play at: read twice, a change arriving in
    // between would play at once and then ramp back from the older value.
    followSettings (settings.volume, settings.leftGain, settings.rightGain);
    takeLowPass (settings);

    settings.envelope = envelopeTimes();
    return settings;
}

PadEnvelope::Times DrumPad::envelopeTimes() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    PadEnvelope::Times times { attack.load (relaxed), decay.load (relaxed), sustain.load (relaxed), release.load (relaxed) };
    times.delay = envelopeDelay.load (relaxed);
    times.hold = envelopeHold.load (relaxed);
    times.shape = envelopeShape.load (relaxed) == 1 ? PadEnvelope::Shape::timed : PadEnvelope::Shape::linearDecay;
    return times;
}

PadEffectSettings DrumPad::snapshotEffects() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    PadEffectSettings s;
    s.distortionEnabled = distortionEnabled.load (relaxed);
    s.distortionDrive = distortionDrive.load (relaxed);
    s.distortionMix = distortionMix.load (relaxed);
    s.eqEnabled = eqEnabled.load (relaxed);
    s.eqLowGain = eqLowGain.load (relaxed);
    s.eqMidGain = eqMidGain.load (relaxed);
    s.eqHighGain = eqHighGain.load (relaxed);
    s.compressorEnabled = compressorEnabled.load (relaxed);
    s.compressorThreshold = compressorThreshold.load (relaxed);
    s.compressorRatio = compressorRatio.load (relaxed);
    s.reverbEnabled = reverbEnabled.load (relaxed);
    s.reverbSize = reverbSize.load (relaxed);
    s.reverbDecay = reverbDecay.load (relaxed);
    return s;
}

double DrumPad::tailSeconds() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Kovalto's release falls by 1/R of its level per frame: 60 dB down after ln(1000) time
    // constants; the timed one ends at R.
    const float releaseTime = release.load (relaxed);
    const double constants = envelopeShape.load (relaxed) == 1 ? 1.0 : std::log (1000.0);
    double seconds = std::isfinite (releaseTime) ? constants * (double) juce::jmax (0.0f, releaseTime) : 0.0;

    const auto fx = snapshotEffects();
    const bool reverbRuns = fx.reverbEnabled && (fx.reverbSize > PadEffectsChain::reverbThreshold
                                                 || fx.reverbDecay > PadEffectsChain::reverbThreshold);
    if (reverbRuns && fx.reverbSize > 0.0f) // Size 0 mixes none of the room in
        seconds += PadEffectsChain::reverbRingSeconds (fx.reverbSize);

    return seconds;
}

//==============================================================================
void DrumPad::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples, float transposeSemitones)
{
    if (! hasWork())
    {
        skipBlock();
        return;
    }

    const AudioScopes scopes (*this);
    syncWithPublished (scopes);

    if (numSamples <= 0)
        return;

    if (isSilent())
    {
        skipBlock();
        return;
    }

    // A fade to silence ends on a piece boundary, so hits waiting for it start on its next frame.
    for (int done = 0; done < numSamples && ! isSilent();)
    {
        const int piece = silenceFramesLeft > 0 ? juce::jmin (numSamples - done, silenceFramesLeft) : numSamples - done;
        renderPiece (output, startSample + done, piece, transposeSemitones);
        done += piece;
    }
}

bool DrumPad::hasWork() const noexcept
{
    return ! isSilent() || ! commands.isEmpty();
}

void DrumPad::skipBlock() noexcept
{
    // Nothing runs the chain: let the gain-reduction meter fall back as for a stage that is off.
    const float reduction = compressorGainReduction.load();
    if (reduction != 0.0f)
        compressorGainReduction.store (std::abs (reduction) < 0.001f ? 0.0f : -(0.9f * std::abs (reduction)));
}

void DrumPad::renderPiece (juce::AudioBuffer<float>& output, int startSample, int numSamples, float transposeSemitones) noexcept
{
    if (renderBuffer.getNumSamples() < numSamples || renderBuffer.getNumChannels() < 2)
        renderBuffer.setSize (2, numSamples, false, false, true); // only if the host exceeds its promise

    renderBuffer.clear (0, numSamples);

    const bool wasSounding = activeVoices != 0;

    if (wasSounding)
    {
        auto settings = takeBlockSettings (transposeSemitones);
        float* left = renderBuffer.getWritePointer (0);
        float* right = renderBuffer.getWritePointer (1);

        // Settings that hold play as they always have; while volume or pan ramps the voices play
        // at unity and the ramp applies both frame by frame.
        const bool gainRamping = leftGainRamp.isSmoothing() || rightGainRamp.isSmoothing();
        if (gainRamping)
        {
            settings.volume = 1.0f;
            settings.leftGain = settings.rightGain = 1.0f;
        }

        if (cutoffRamp.isSmoothing() || resonanceRamp.isSmoothing())
        {
            for (int done = 0; done < numSamples;)
            {
                const int length = std::min (SettingRamp::filterFrames, numSamples - done);
                renderVoices (left + done, right + done, length, settings);
                cutoffRamp.skip (length);
                resonanceRamp.skip (length);
                takeLowPass (settings);
                done += length;
            }
        }
        else
        {
            renderVoices (left, right, numSamples, settings);
        }

        if (gainRamping)
        {
            leftGainRamp.applyGain (left, numSamples);
            rightGainRamp.applyGain (right, numSamples);
        }
    }

    rampsFollowSound = activeVoices != 0;

    const auto fx = snapshotEffects();
    const bool chainOn = PadEffectsChain::anyStageOn (fx);
    effects.process (renderBuffer, numSamples, fx, compressorGainReduction);
    effectsHoldState = effectsHoldState || chainOn;

    const bool silenced = silenceFramesLeft > 0;
    if (silenced)
        applySilenceFade (numSamples);
    else
        updateEffectTail (wasSounding, chainOn, numSamples);

    for (int c = 0; c < output.getNumChannels(); ++c)
        output.addFrom (c, startSample, renderBuffer, std::min (c, 1), 0, numSamples);

    if (silenced && silenceFramesLeft == 0)
        finishSilence();
    else
        updatePlayingFlags();
}

void DrumPad::renderVoices (float* left, float* right, int numSamples, const PadVoice::BlockSettings& settings) noexcept
{
    for (int slot = 0; slot < voiceSlots; ++slot)
    {
        if ((activeVoices & slotBit (slot)) == 0)
            continue;

        auto& voice = voicePool[(size_t) slot];
        voice.render (left, right, numSamples, settings);
        if (voice.takeLostFile())
            sampleMissing.store (true, std::memory_order_relaxed); // its file went away after the load
        if (! voice.isActive())
            activeVoices &= ~slotBit (slot);
    }
}

void DrumPad::applySilenceFade (int numSamples) noexcept
{
    // Down to exactly 0 on the fade's last frame; pieces never run past it.
    for (int c = 0; c < 2; ++c)
    {
        float* data = renderBuffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            data[i] *= (float) (silenceFramesLeft - 1 - i) / (float) silenceFrames;
    }

    silenceFramesLeft -= numSamples;
}

void DrumPad::updateEffectTail (bool wasSounding, bool chainOn, int numSamples) noexcept
{
    const bool stillSounding = activeVoices != 0;

    if (stillSounding || wasSounding || ! chainOn)
    {
        // Sounding, or the last hit ended in this block: let the effects ring out if any is on.
        effectTailRunning = chainOn && ! stillSounding;
        tailQuietFrames = 0;
    }
    else if (renderBuffer.getMagnitude (0, numSamples) >= tailSilenceLevel)
    {
        tailQuietFrames = 0;
    }
    else
    {
        tailQuietFrames += numSamples;
        effectTailRunning = tailQuietFrames < (int) std::ceil (tailQuietSeconds * sampleRate);
    }
}

void DrumPad::updatePlayingFlags() noexcept
{
    bool sounding = false;
    for (int slot = 0; slot < voiceSlots && ! sounding; ++slot)
        sounding = (activeVoices & slotBit (slot)) != 0 && voicePool[(size_t) slot].isSounding();

    if (playing.load (std::memory_order_relaxed) != sounding)
        playing = sounding;

    // The newest hit's sample stays shown after its release, and goes when a one-shot ends.
    const auto* shown = voicePool[(size_t) newestSlot].sample;
    if (displayedSample.load (std::memory_order_relaxed) != shown)
        displayedSample.store (shown, std::memory_order_relaxed);
}
