ardour {
    ["type"]    = "dsp",
    name        = "Kovalto Repro Seven Buses",
    category    = "Instrument",
    license     = "MIT",
    author      = "Kovalto",
    description = [[The export loop's control instrument: seven stereo outputs, like Kovalto's, and a decaying tone on every output for each note.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, audio_in = 0, audio_out = 14 }, }
end

local rate = 48000
local phase = 0
local level = 0

function dsp_init (sample_rate)
    rate = sample_rate
end

function dsp_run (_, outs, n_samples)
    local events = {}
    for _, b in pairs (midiin) do
        if #b.data == 3 and (b.data[1] & 0xf0) == 0x90 and b.data[3] > 0 then
            events[b.time] = true
        end
    end
    local out = {}
    for c = 1, #outs do
        out[c] = outs[c]:array ()
    end
    local step = 2 * math.pi * 220 / rate
    for i = 1, n_samples do
        if events[i] then
            level = 0.3
        end
        local x = level * math.sin (phase)
        phase = phase + step
        level = level * 0.9998
        for c = 1, #out do
            out[c][i] = x
        end
    end
end
