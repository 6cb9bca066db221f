/*
 * Builds audio files in memory, mostly byte by byte, so that tests control each header field. A
 * generator function is first turned into raw sample data, little-endian for WAV and RF64 or
 * big-endian for AIFF, and a file function then wraps that data in its chunks. The wrappers take
 * the data as it is, so the caller must use the same format and byte order for both steps. A
 * claimed length can replace the real one in the header, and finished bytes can be cut short or
 * written to disk. Encoding through a JUCE format and a silent MP3 cover what is not laid out
 * here.
 */
#include "AudioFileBytes.h"

#include <cmath>
#include <cstring>

namespace fixtures
{
    namespace
    {
        // Appends to the target block. The stream may allocate more than it has written and trims
        // the block when it is destroyed, so the file functions keep the writer in an inner scope
        // that closes before they return the block.
        class ByteWriter
        {
        public:
            explicit ByteWriter (juce::MemoryBlock& target) : out (target, true) {}

            // Writes four characters and no terminator, so the string must have at least four.
            void tag (const char* fourChars) { out.write (fourChars, 4); }
            void le16 (int v) { out.writeShort ((short) v); }
            // The cast to a signed type keeps the bit pattern: 0xffffffff becomes -1 and is
            // written as four 0xff bytes.
            void le32 (juce::uint32 v) { out.writeInt ((int) v); }
            void le64 (juce::uint64 v) { out.writeInt64 ((juce::int64) v); }
            void be16 (int v) { out.writeShortBigEndian ((short) v); }
            void be32 (juce::uint32 v) { out.writeIntBigEndian ((int) v); }
            void bytes (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); }
            void raw (const void* data, size_t size) { out.write (data, size); }

        private:
            juce::MemoryOutputStream out;
        };

        void writeFmtChunk (ByteWriter& w, const PcmFormat& format)
        {
            // For two channels of 24 bits this is 2 * 24 / 8 = 6.
            const int bytesPerFrame = format.channels * format.bitsPerSample / 8;
            w.tag ("fmt ");
            // The bytes that follow in this chunk: 2 + 2 + 4 + 4 + 2 + 2. With the 8-byte chunk
            // header that makes the 24 used in the size sums of the WAV and RF64 files.
            w.le32 (16);
            // Format tag 3 is IEEE float, 1 is integer PCM.
            w.le16 (format.isFloat ? 3 : 1);
            w.le16 (format.channels);
            w.le32 (format.sampleRate);
            w.le32 (format.sampleRate * (juce::uint32) bytesPerFrame);
            w.le16 (bytesPerFrame);
            w.le16 (format.bitsPerSample);
        }

        // The 80-bit IEEE extended value AIFF uses for its sample rate (whole numbers only).
        void writeExtended (ByteWriter& w, juce::uint32 value)
        {
            unsigned char bytes[10] = {};
            if (value != 0)
            {
                // The format stores its leading 1 bit explicitly, so the value is shifted until
                // bit 31 is set. For 48000 (0xBB80) that takes 16 shifts: the exponent is 15,
                // biased 16398 or 0x400E, and the bytes are 40 0E BB 80 followed by zeros. Zero
                // has no leading bit and would shift for ever, so it is left as ten zero bytes.
                int exponent = 31;
                while ((value & 0x80000000u) == 0)
                {
                    value <<= 1;
                    --exponent;
                }
                const int biased = exponent + 16383;
                bytes[0] = (unsigned char) (biased >> 8);
                bytes[1] = (unsigned char) (biased & 0xff);
                bytes[2] = (unsigned char) (value >> 24);
                bytes[3] = (unsigned char) (value >> 16);
                bytes[4] = (unsigned char) (value >> 8);
                bytes[5] = (unsigned char) value;
            }
            w.raw (bytes, sizeof (bytes));
        }
    }

    // Returns interleaved samples, calling the generator with frame and channel, frame by frame.
    juce::MemoryBlock pcmBytes (const PcmFormat& format, int frames, bool bigEndian,
                                const std::function<float (int, int)>& generator)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < format.channels; ++c)
            {
                const float x = generator (i, c);

                // Float samples go out as their 32 bits, unclipped, so values above 1, infinities
                // and NaN reach the file. The bitsPerSample in the format plays no part here and
                // has to be 32 for the headers to match.
                if (format.isFloat)
                {
                    juce::uint32 bits;
                    std::memcpy (&bits, &x, 4);
                    bigEndian ? out.writeIntBigEndian ((int) bits) : out.writeInt ((int) bits);
                    continue;
                }

                // NaN and infinities become 0 before clipping, as they have no integer value to
                // round to.
                const float clipped = juce::jlimit (-1.0f, 1.0f, std::isfinite (x) ? x : 0.0f);
                const int bytes = format.bitsPerSample / 8;
                // 32767 for 16 bits. Scaling is symmetric, so -1.0 becomes -32767 and the lowest
                // value, -32768, does not occur.
                const auto maxValue = (double) ((juce::int64 (1) << (format.bitsPerSample - 1)) - 1);
                auto value = (juce::int64) std::lround (clipped * maxValue);

                // The range -127 to 127 becomes 1 to 255, with silence at 128. AIFF keeps 8-bit
                // samples signed, so big-endian data is not shifted.
                if (bytes == 1 && ! bigEndian)
                    value += 128; // WAV's 8-bit samples are unsigned

                for (int b = 0; b < bytes; ++b)
                {
                    // The 24-bit value 0x123456 is written as 12 34 56 with shifts 16, 8, 0 when
                    // big-endian, and as 56 34 12 with shifts 0, 8, 16 otherwise.
                    const int shift = 8 * (bigEndian ? bytes - 1 - b : b);
                    out.writeByte ((char) ((value >> shift) & 0xff));
                }
            }

        // The stream is still alive at the return, so the flush is what trims the block to the
        // bytes written.
        out.flush();
        return block;
    }

    juce::MemoryBlock wavFile (const PcmFormat& format, const juce::MemoryBlock& data,
                               std::optional<juce::uint32> claimedDataBytes)
    {
        juce::MemoryBlock block;
        {
            ByteWriter w (block);
            w.tag ("RIFF");
            // Counts what follows this field: "WAVE" (4), the fmt chunk (24), the data chunk's
            // header (8) and the data. It stays at the real size even when the data chunk below
            // claims another.
            w.le32 ((juce::uint32) (4 + 24 + 8 + data.getSize()));
            w.tag ("WAVE");
            writeFmtChunk (w, format);
            w.tag ("data");
            w.le32 (claimedDataBytes.value_or ((juce::uint32) data.getSize()));
            w.bytes (data);
        }
        return block;
    }

    juce::MemoryBlock rf64File (const PcmFormat& format, const juce::MemoryBlock& data, juce::uint64 claimedDataBytes)
    {
        juce::MemoryBlock block;
        {
            ByteWriter w (block);
            // At least 1, so that a format with no channels does not cause a division by zero
            // below.
            const int bytesPerFrame = juce::jmax (1, format.channels * format.bitsPerSample / 8);
            w.tag ("RF64");
            // In RF64 this value in a 32-bit size field means that the real size is in the ds64
            // chunk. The data chunk below uses it the same way.
            w.le32 (0xffffffffu);
            w.tag ("WAVE");
            w.tag ("ds64");
            w.le32 (28);
            // "WAVE" (4), the ds64 chunk with its header (36), the fmt chunk (24) and the data
            // chunk's header (8). Unlike in the plain WAV file, the claimed size counts here too,
            // so all three ds64 sizes agree with each other even when the data is shorter.
            w.le64 (claimedDataBytes + 4 + 36 + 24 + 8);
            w.le64 (claimedDataBytes);
            w.le64 (claimedDataBytes / (juce::uint64) bytesPerFrame);
            w.le32 (0);
            writeFmtChunk (w, format);
            w.tag ("data");
            w.le32 (0xffffffffu);
            w.bytes (data);
        }
        return block;
    }

    juce::MemoryBlock aiffFile (const PcmFormat& format, const juce::MemoryBlock& data,
                                std::optional<juce::uint32> claimedFrames)
    {
        const int bytesPerFrame = juce::jmax (1, format.channels * format.bitsPerSample / 8);
        // Rounds down, so an incomplete last frame is not counted.
        const auto frames = (juce::uint32) (data.getSize() / (size_t) bytesPerFrame);
        // Channels (2), frames (4), bits (2) and the extended sample rate (10) make 18. Float data
        // needs AIFC, which adds a compression type (4) and an empty name (2).
        const juce::uint32 commSize = format.isFloat ? 18 + 4 + 2 : 18;

        juce::MemoryBlock block;
        {
            ByteWriter w (block);
            w.tag ("FORM");
            // The form type (4), the COMM header (8) and its content, the SSND header (8), its
            // offset and block size (8), and the data. A claimed frame count changes only the COMM
            // chunk.
            w.be32 ((juce::uint32) (4 + 8 + commSize + 8 + 8 + data.getSize()));
            w.tag (format.isFloat ? "AIFC" : "AIFF");
            w.tag ("COMM");
            w.be32 (commSize);
            w.be16 (format.channels);
            w.be32 (claimedFrames.value_or (frames));
            w.be16 (format.bitsPerSample);
            writeExtended (w, format.sampleRate);
            if (format.isFloat)
            {
                w.tag ("fl32");
                w.be16 (0); // empty compression name (a Pascal string)
            }
            w.tag ("SSND");
            w.be32 ((juce::uint32) (8 + data.getSize()));
            w.be32 (0); // offset
            w.be32 (0); // block size
            w.bytes (data);
        }
        return block;
    }

    juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer,
                              double sampleRate, int bitsPerSample, int qualityIndex)
    {
        juce::MemoryBlock block;
        {
            // A format takes over the stream only when it creates a writer. Until then this
            // pointer owns it, so the early return below frees it.
            auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, qualityIndex));
            jassert (writer != nullptr);
            if (writer == nullptr)
                return {};
            stream.release(); // the writer owns it now
            // The writer completes the file when it is destroyed at the end of this scope, so the
            // block must not be returned from inside it.
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
        return block;
    }

    juce::MemoryBlock silentMp3 (int frames)
    {
        // 0xFFFB: sync, MPEG-1, Layer III, no CRC; 0x90: 128 kbit/s, 44.1 kHz, no padding;
        // 0xC0: mono. All-zero side information decodes as silence.
        constexpr int frameBytes = 144 * 128000 / 44100;
        // The integer division above drops the fraction, 417.95 to 417, which is the length of a
        // frame without padding. The block starts zeroed, so only the four header bytes of each
        // frame need to be set.
        juce::MemoryBlock block ((size_t) (frames * frameBytes), true);
        auto* bytes = static_cast<unsigned char*> (block.getData());

        for (int f = 0; f < frames; ++f)
        {
            auto* frame = bytes + f * frameBytes;
            frame[0] = 0xff;
            frame[1] = 0xfb;
            frame[2] = 0x90;
            frame[3] = 0xc0;
        }

        return block;
    }

    // A count beyond the end gives the whole block.
    juce::MemoryBlock firstBytes (const juce::MemoryBlock& bytes, size_t count)
    {
        return juce::MemoryBlock (bytes.getData(), juce::jmin (count, bytes.getSize()));
    }

    juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
}
