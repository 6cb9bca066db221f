ardour {
    ["type"]    = "dsp",
    name        = "Kovalto Repro Notes",
    category    = "Utility",
    license     = "MIT",
    author      = "Kovalto",
    description = [[A note every quarter second, cycling through the first twelve pads.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

local elapsed = 0
local note = 0
local period = 12000

function dsp_run (_, _, n_samples)
    local count = 1
    for i = 1, n_samples do
        local t = (elapsed + i - 1) % period
        if t == 0 then
            midiout[count] = { time = i, data = { 0x90, 36 + note, 100 } }
            count = count + 1
        elseif t == period / 2 then
            midiout[count] = { time = i, data = { 0x80, 36 + note, 0 } }
            count = count + 1
            note = (note + 1) % 12
        end
    end
    elapsed = elapsed + n_samples
end
