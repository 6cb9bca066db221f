-- Builds the session the export loop renders: one MIDI track, optionally Kovalto's LV2 as its
-- instrument and a script that plays a note every quarter second into it. Run by
-- export-loop.sh through Ardour's luasession, which passes the settings in the environment.
local dir = os.getenv ("KOVALTO_SESSION_DIR")
local withKovalto = os.getenv ("KOVALTO_WITH_PLUGIN") == "1"
local withNotes = os.getenv ("KOVALTO_WITH_NOTES") == "1"

local s = create_session (dir, "export-loop", 48000)
assert (s, "cannot create the session in " .. dir)

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
    true, ARDOUR.PluginInfo (), nil, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front ()

if withKovalto then
    local plugin = ARDOUR.LuaAPI.new_plugin (s, "https://kovalto.audio/plugins/kovalto", ARDOUR.PluginType.LV2, "")
    assert (not plugin:isnil (), "Kovalto's LV2 bundle was not found on LV2_PATH")
    assert (track:add_processor_by_index (plugin, 0, nil, true), "cannot add Kovalto")
end

if withNotes then
    local notes = ARDOUR.LuaAPI.new_luaproc (s, "Kovalto Repro Notes")
    assert (not notes:isnil (), "the note script was not found")
    assert (track:add_processor_by_index (notes, 0, nil, true), "cannot add the note script")
end

s:save_state ("", false, false, false, false, false)
close_session ()
