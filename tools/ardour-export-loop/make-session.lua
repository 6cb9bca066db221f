-- Builds the session the export loop renders: one MIDI track with an instrument (Kovalto's LV2 or
-- VST3, the seven-bus control script, or none) and a script that plays a note every quarter
-- second into it. Run by export-loop.sh through Ardour's luasession, which passes the settings
-- in the environment.
local dir = os.getenv ("KOVALTO_SESSION_DIR")
local instrument = os.getenv ("KOVALTO_INSTRUMENT")
local withNotes = os.getenv ("KOVALTO_WITH_NOTES") == "1"

local s = create_session (dir, "export-loop", 48000)
assert (s, "cannot create the session in " .. dir)

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
    true, ARDOUR.PluginInfo (), nil, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front ()

local plugin = nil
if instrument == "lv2" then
    plugin = ARDOUR.LuaAPI.new_plugin (s, "https://kovalto.audio/plugins/kovalto", ARDOUR.PluginType.LV2, "")
    assert (not plugin:isnil (), "Kovalto's LV2 bundle was not found on LV2_PATH")
elseif instrument == "vst3" then
    plugin = ARDOUR.LuaAPI.new_plugin (s, "Kovalto", ARDOUR.PluginType.VST3, "")
    assert (not plugin:isnil (), "Kovalto's VST3 bundle was not found on VST3_PATH")
elseif instrument == "seven-buses" then
    plugin = ARDOUR.LuaAPI.new_luaproc (s, "Kovalto Repro Seven Buses")
    assert (not plugin:isnil (), "the seven-bus control script was not found")
end
if plugin then
    assert (track:add_processor_by_index (plugin, 0, nil, true), "cannot add the instrument")
end

if withNotes then
    local notes = ARDOUR.LuaAPI.new_luaproc (s, "Kovalto Repro Notes")
    assert (not notes:isnil (), "the note script was not found")
    assert (track:add_processor_by_index (notes, 0, nil, true), "cannot add the note script")
end

s:save_state ("", false, false, false, false, false)
close_session ()
