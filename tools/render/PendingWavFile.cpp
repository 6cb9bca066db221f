#include "PendingWavFile.h"

PendingWavFile::PendingWavFile (const juce::File& targetFile, double sampleRate, int bitDepth)
    : target (targetFile), temporary (targetFile)
{
    if (target.isDirectory())
    {
        openResult = juce::Result::fail ("output is a folder: " + target.getFullPathName());
        return;
    }

    if (! target.getParentDirectory().isDirectory())
    {
        openResult = juce::Result::fail ("output folder does not exist: " + target.getParentDirectory().getFullPathName());
        return;
    }

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
    {
        openResult = juce::Result::fail ("cannot write to output folder " + target.getParentDirectory().getFullPathName()
                                         + ": " + stream->getStatus().getErrorMessage());
        return;
    }

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, 2, bitDepth, {}, 0));

    if (writer == nullptr)
    {
        openResult = juce::Result::fail ("cannot write a " + juce::String (bitDepth) + "-bit WAV file at "
                                         + juce::String (sampleRate) + " Hz: " + target.getFullPathName());
        return;
    }

    output = stream.release(); // the writer owns it now
}

PendingWavFile::~PendingWavFile()
{
    writer.reset(); // close before the temporary file is deleted
}

bool PendingWavFile::write (const juce::AudioBuffer<float>& buffer, int firstChannel, int start, int numSamples)
{
    if (writer == nullptr || writeFailed)
        return false;

    // Null-terminated, as the writer's raw write expects.
    const float* channels[] = { buffer.getReadPointer (firstChannel, start), buffer.getReadPointer (firstChannel + 1, start), nullptr };

    writeFailed = ! writer->writeFromFloatArrays (channels, 2, numSamples);
    return ! writeFailed;
}

juce::Result PendingWavFile::commit()
{
    if (writer == nullptr || writeFailed)
        return juce::Result::fail ("could not write " + target.getFullPathName());

    // Flushing writes the final header; a full disk shows up in the stream's status.
    const bool flushed = writer->flush() && output->getStatus().wasOk();
    writer.reset();

    if (! flushed)
        return juce::Result::fail ("could not write " + target.getFullPathName() + " (disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not move the finished file to " + target.getFullPathName());

    return juce::Result::ok();
}
