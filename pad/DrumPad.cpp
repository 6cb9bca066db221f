#include "DrumPad.h"

#include "SampleSetLoader.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Pass-through as a biquad, so the filters' state is sized for the low-pass before audio runs.
    constexpr std::array<float, 6> passThroughBiquad { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    constexpr float lowPassBypassCutoff = 19900.0f;

    float lowPassDesignFrequency (float cutoff, double sampleRate) noexcept
    {
        if (cutoff < 20.0f)
            return 20.0f;

        return std::min (cutoff, (float) (0.49 * sampleRate));
    }

    // A Q of 0 or below would make infinite coefficients and silence the pad for good.
    std::array<float, 6> designLowPass (double sampleRate, float cutoff, float resonance) noexcept
    {
        return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
            sampleRate, lowPassDesignFrequency (cutoff, sampleRate), juce::jmax (0.01f, resonance));
    }
}

DrumPad::DrumPad()
{
    for (auto& slot : lowPass)
        for (auto& filter : slot)
        {
            *filter.coefficients = passThroughBiquad;
            filter.reset();
        }
}

DrumPad::~DrumPad() = default;

//==============================================================================
void DrumPad::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    renderBuffer.setSize (2, juce::jmax (1, samplesPerBlock));
    renderBuffer.clear();

    // Filters made for the previous rate would sit at the wrong frequency.
    lastFilterCutoff = filterCutoff.load();
    lastFilterResonance = filterResonance.load();
    const auto design = designLowPass (sampleRate, lastFilterCutoff, lastFilterResonance);

    for (auto& slot : lowPass)
        for (auto& filter : slot)
        {
            *filter.coefficients = design;
            filter.reset();
        }

    effects.prepare (sampleRate, samplesPerBlock);
    effectTailRunning = false;
    clearFadingTails();
}

void DrumPad::reset()
{
    silenceVoice();
    clearFadingTails();
    effectTailRunning = false;
}

//==============================================================================
bool DrumPad::loadSample (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    auto set = SampleSetLoader::fromFile (file, formatManager);

    if (set == nullptr)
        return false;

    setSamples (std::move (set), { file }, false);
    return true;
}

bool DrumPad::loadLayersFromFolder (const juce::File& folder, juce::AudioFormatManager& formatManager)
{
    auto set = SampleSetLoader::fromFolder (folder, formatManager);

    if (set == nullptr)
        return false;

    setSamples (std::move (set), { folder }, false);
    return true;
}

void DrumPad::clearSample()
{
    setSamples (nullptr, {}, false);
}

void DrumPad::setSamples (SampleSet::Ptr set, const KitSampleSource& source, bool someMissing)
{
    handover.publish (std::move (set));
    recordSource (source, someMissing);
    // The audio thread stops the voice when it picks the new set up; say so at once as well.
    playing = false;
}

void DrumPad::nameMissingSamples (const KitSampleSource& source)
{
    recordSource (source, true);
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

LoadedSample::Ptr DrumPad::getDisplaySample() const
{
    auto set = handover.current();

    if (set == nullptr)
        return nullptr;

    // The audio thread's pointer may name a sample of a set already freed: only trust it if the
    // current set holds that address.
    const auto* shown = displayedSample.load();

    if (shown == nullptr || ! set->holds (shown))
        shown = set->firstSample();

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

void DrumPad::trigger (float newVelocity)
{
    SampleSetHandover::AudioScope scope (handover);
    syncWithPublished (scope);
    triggerVoice (newVelocity);
}

void DrumPad::stop()
{
    SampleSetHandover::AudioScope scope (handover);
    syncWithPublished (scope);
    stopVoice();
}

void DrumPad::syncWithPublished (const SampleSetHandover::AudioScope& scope) noexcept
{
    if (scope.generation() != activeGeneration)
    {
        // New samples: drop every pointer into the old set before anything else reads it.
        activeGeneration = scope.generation();
        activeSet = scope.set();
        silenceVoice();
        clearFadingTails();
    }

    commands.drain ([this] (const PadCommandQueue::Command& command) {
        if (command.type == PadCommandQueue::Command::Type::trigger)
            triggerVoice (command.velocity);
        else
            stopVoice();
    });
}

void DrumPad::triggerVoice (float newVelocity) noexcept
{
    if (activeSet == nullptr)
        return;

    auto* layer = activeSet->chooseLayer (newVelocity);

    if (layer == nullptr)
        return;

    const auto* sample = layer->nextRoundRobinSample();

    if (sample == nullptr)
        return;

    // Cutting a sounding voice dead clicks: let it fade out under the new hit instead.
    if (playing && currentSample != nullptr && envelope.level > 0.0f)
        startFadingTail();

    setCurrentSample (sample);
    velocity = newVelocity;
    playPosition = 0.0;
    envelope.start();
    playing = true;
    effectTailRunning = false;
}

void DrumPad::startFadingTail() noexcept
{
    // A free tail, else the quietest one (only a roll of more hits than tails within the fade
    // time gets here, and the quietest is nearly faded out anyway).
    auto* tail = &fadingTails[0];
    for (auto& candidate : fadingTails)
    {
        if (! candidate.isFading())
        {
            tail = &candidate;
            break;
        }
        if (candidate.currentGain() < tail->currentGain())
            tail = &candidate;
    }

    tail->sample = currentSample;
    tail->position = playPosition;
    tail->ratio = lastBlockValues.ratio;
    tail->gain = velocity * volume.load (std::memory_order_relaxed) * envelope.level;
    tail->leftGain = lastBlockValues.leftGain;
    tail->rightGain = lastBlockValues.rightGain;
    tail->lowPassOn = lastBlockValues.lowPassOn;
    tail->totalFrames = juce::jmax (1, (int) std::lround (retriggerFadeSeconds * sampleRate));
    tail->framesLeft = tail->totalFrames;
    tail->filterSlot = voiceFilterSlot; // the cut sound keeps the filter state it was playing through

    // The new hit takes a filter pair no fading tail uses, cleared.
    for (int slot = 0; slot <= maxFadingTails; ++slot)
    {
        const bool used = std::any_of (fadingTails.begin(), fadingTails.end(),
                                       [slot] (const FadingTail& t) { return t.isFading() && t.filterSlot == slot; });
        if (! used)
        {
            voiceFilterSlot = slot;
            break;
        }
    }

    for (auto& filter : lowPass[voiceFilterSlot])
        filter.reset();
}

bool DrumPad::anyTailFading() const noexcept
{
    return std::any_of (fadingTails.begin(), fadingTails.end(), [] (const FadingTail& t) { return t.isFading(); });
}

void DrumPad::clearFadingTails() noexcept
{
    for (auto& tail : fadingTails)
        tail = {};
}

void DrumPad::stopVoice() noexcept
{
    if (playing)
        envelope.release();
}

void DrumPad::silenceVoice() noexcept
{
    playing = false;
    setCurrentSample (nullptr);
    envelope.reset();
}

void DrumPad::setCurrentSample (const LoadedSample* sample) noexcept
{
    currentSample = sample;
    displayedSample.store (sample, std::memory_order_relaxed);
}

//==============================================================================
DrumPad::VoiceBlockValues DrumPad::computeBlockValues (float transposeSemitones) const noexcept
{
    VoiceBlockValues values;

    const double sourceRate = currentSample != nullptr ? currentSample->sampleRate : sampleRate;
    values.ratio = std::pow (2.0, (double) (pitch.load (std::memory_order_relaxed) + transposeSemitones) / 12.0)
                   * (sourceRate / sampleRate);

    const float angle = (pan.load (std::memory_order_relaxed) + 1.0f) * 0.5f * juce::MathConstants<float>::halfPi;
    values.leftGain = std::cos (angle);
    values.rightGain = std::sin (angle);
    values.lowPassOn = filterCutoff.load (std::memory_order_relaxed) < lowPassBypassCutoff;
    return values;
}

void DrumPad::updateLowPass() noexcept
{
    const float cutoff = filterCutoff.load (std::memory_order_relaxed);
    const float resonance = filterResonance.load (std::memory_order_relaxed);

    // A resonance change alone redesigns too, so the Reso knob is heard at once.
    if (std::abs (cutoff - lastFilterCutoff) <= 1.0f && resonance == lastFilterResonance)
        return;

    const auto design = designLowPass (sampleRate, cutoff, resonance);

    // Both slots, so the slot a retrigger hands to the new hit is up to date too.
    for (auto& slot : lowPass)
        for (auto& filter : slot)
            *filter.coefficients = design; // assigns into preallocated storage: no allocation

    lastFilterCutoff = cutoff;
    lastFilterResonance = resonance;
}

float DrumPad::readInterpolated (const LoadedSample& sample, int channel, double position) noexcept
{
    const int frames = sample.buffer.getNumSamples();
    const int k = (int) position;
    const int k1 = std::min (k + 1, frames - 1);
    const float frac = (float) (position - k);
    const int sourceChannel = std::min (channel, sample.buffer.getNumChannels() - 1);
    const float* src = sample.buffer.getReadPointer (sourceChannel);
    return (src[k1] - src[k]) * frac + src[k];
}

void DrumPad::renderVoice (int numSamples, const VoiceBlockValues& values) noexcept
{
    const PadEnvelope::Times times { attack.load (std::memory_order_relaxed), decay.load (std::memory_order_relaxed),
                                     sustain.load (std::memory_order_relaxed), release.load (std::memory_order_relaxed) };
    const float rate = (float) sampleRate;
    const float level = velocity * volume.load (std::memory_order_relaxed);
    const bool isOneShot = oneShot.load (std::memory_order_relaxed);
    auto& filters = lowPass[voiceFilterSlot];
    float* out[2] = { renderBuffer.getWritePointer (0), renderBuffer.getWritePointer (1) };

    for (int i = 0; i < numSamples; ++i)
    {
        if (! playing)
            break;

        const int frames = currentSample->buffer.getNumSamples();

        if (! (playPosition < (double) frames)) // also ends a voice whose pitch ratio overflowed
        {
            if (isOneShot)
            {
                silenceVoice();
                break;
            }

            envelope.release();
            envelope.advance (rate, times);
            if (envelope.isIdle())
                playing = false; // the sample stays shown after a release
        }
        else
        {
            const float envelopeLevel = envelope.advance (rate, times);
            const float gain = level * envelopeLevel;

            for (int c = 0; c < 2; ++c)
            {
                float x = readInterpolated (*currentSample, c, playPosition);
                if (values.lowPassOn)
                    x = filters[c].processSample (x);
                out[c][i] = x * gain * (c == 0 ? values.leftGain : values.rightGain);
            }

            if (envelope.isIdle())
                playing = false;
        }

        playPosition += values.ratio;
    }
}

void DrumPad::renderFadingTail (FadingTail& tail, int numSamples) noexcept
{
    auto& filters = lowPass[tail.filterSlot];
    float* out[2] = { renderBuffer.getWritePointer (0), renderBuffer.getWritePointer (1) };
    const int frames = tail.sample->buffer.getNumSamples();

    for (int i = 0; i < numSamples && tail.framesLeft > 0; ++i)
    {
        if (! (tail.position < (double) frames))
        {
            tail.framesLeft = 0;
            break;
        }

        const float gain = tail.currentGain();

        for (int c = 0; c < 2; ++c)
        {
            float x = readInterpolated (*tail.sample, c, tail.position);
            if (tail.lowPassOn)
                x = filters[c].processSample (x);
            out[c][i] += x * gain * (c == 0 ? tail.leftGain : tail.rightGain);
        }

        tail.position += tail.ratio;
        --tail.framesLeft;
    }

    if (tail.framesLeft == 0)
        tail.sample = nullptr;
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

void DrumPad::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples, float transposeSemitones)
{
    SampleSetHandover::AudioScope scope (handover);
    syncWithPublished (scope);

    if (numSamples <= 0)
        return;

    const bool voiceSounding = playing && currentSample != nullptr;
    const bool tailFading = anyTailFading();

    if (! voiceSounding && ! tailFading && ! effectTailRunning)
    {
        // Nothing runs the chain: let the gain-reduction meter fall back as for a stage that is off.
        const float reduction = compressorGainReduction.load();
        if (reduction != 0.0f)
            compressorGainReduction.store (std::abs (reduction) < 0.001f ? 0.0f : -(0.9f * std::abs (reduction)));
        return;
    }

    if (renderBuffer.getNumSamples() < numSamples || renderBuffer.getNumChannels() < 2)
        renderBuffer.setSize (2, numSamples, false, false, true); // only if the host exceeds its promise

    renderBuffer.clear (0, numSamples);

    if (voiceSounding)
    {
        lastBlockValues = computeBlockValues (transposeSemitones);
        updateLowPass();
        renderVoice (numSamples, lastBlockValues);
    }

    for (auto& tail : fadingTails)
        if (tail.isFading())
            renderFadingTail (tail, numSamples);

    const auto fx = snapshotEffects();
    const bool chainOn = PadEffectsChain::anyStageOn (fx);
    effects.process (renderBuffer, numSamples, fx, compressorGainReduction);

    const bool stillSounding = (playing && currentSample != nullptr) || anyTailFading();

    if (stillSounding || voiceSounding || tailFading || ! chainOn)
    {
        // Sounding, or the voice ended in this block: let the effects ring out if any is on.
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

    for (int c = 0; c < output.getNumChannels(); ++c)
        output.addFrom (c, startSample, renderBuffer, std::min (c, 1), 0, numSamples);
}
