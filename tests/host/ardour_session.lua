-- Builds an Ardour session headless around the built VST3: a stereo track with the plug-in as its first
-- insert and a recorded take of the dummy backend's sine, raised by a region gain. Prints "latency N" as
-- Ardour sees the plug-in and "RESULT ok" when everything worked; the session is saved for export.
--   ardour7-lua ardour_session.lua SESSION_DIR SESSION_NAME REGION_GAIN_DB
local session_dir, session_name, region_gain_db = arg[1], arg[2], tonumber (arg[3])
local plugin_name = "Zarvel True Peak Limiter"
local rate = 48000
local take_seconds = 2

local function fail (message)
	print ("RESULT failed: " .. message)
	error (message, 0)
end

if not session_dir or not session_name or not region_gain_db then
	fail ("usage: ardour_session.lua SESSION_DIR SESSION_NAME REGION_GAIN_DB")
end

-- The dummy backend's "Sine Wave" device plays a sine at -18 dBFS into every capture port.
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no dummy backend") end
backend:set_device_name ("Sine Wave")
backend:set_sample_rate (rate)
if AudioEngine:start (false) ~= 0 then fail ("the audio engine did not start") end

local session = create_session (session_dir, session_name, rate)
if not session then fail ("no session") end

local listed = false
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.type == ARDOUR.PluginType.VST3 and info.name == plugin_name then
		print ("plugin " .. info.path)
		listed = true
	end
end
if not listed then fail ("Ardour does not list the VST3 " .. plugin_name) end

local tracks = session:new_audio_track (2, 2, nil, 1, "Hot", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if tracks:size () ~= 1 then fail ("no track") end
local track = tracks:front ()

local insert = ARDOUR.LuaAPI.new_plugin (session, plugin_name, ARDOUR.PluginType.VST3, "")
if insert:isnil () then fail ("the plug-in could not be instantiated") end
if track:add_processor_by_index (insert, 0, nil, true) ~= 0 then fail ("the plug-in could not be inserted") end
if insert:to_plugininsert ():plugin (0):get_info ().name ~= plugin_name then fail ("a different plug-in was inserted") end

-- Record the take in (dummy) real time, with a bounded wait.
-- Arming and record-enabling are requests the engine takes up in its own time; on a busy machine a roll
-- requested at once can start before them and record nothing, so wait until both have taken effect.
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
local started = ARDOUR.LuaAPI.monotonic_time ()
while track:rec_enable_control ():get_value () < 1 do
	ARDOUR.LuaAPI.usleep (20000)
	if ARDOUR.LuaAPI.monotonic_time () - started > 10e6 then fail ("the track did not arm") end
end
session:maybe_enable_record (false)
while session:record_status () == 0 do -- 0: recording disabled
	ARDOUR.LuaAPI.usleep (20000)
	if ARDOUR.LuaAPI.monotonic_time () - started > 10e6 then fail ("recording was not enabled") end
end
session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
while session:transport_sample () < take_seconds * rate do
	ARDOUR.LuaAPI.usleep (20000)
	if ARDOUR.LuaAPI.monotonic_time () - started > 20e6 then fail ("the transport did not roll") end
end
session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
while not session:transport_stopped () do
	ARDOUR.LuaAPI.usleep (20000)
	if ARDOUR.LuaAPI.monotonic_time () - started > 30e6 then fail ("the transport did not stop") end
end

local regions = 0
for region in track:playlist ():region_list ():iter () do
	region:to_audioregion ():set_scale_amplitude (10 ^ (region_gain_db / 20))
	regions = regions + 1
end
if regions ~= 1 then fail (regions .. " recorded regions where one was expected") end

print ("latency " .. insert:signal_latency ())
print ("route latency " .. track:signal_latency ())

session:save_state ("", false, false, false, false, false)
close_session ()
print ("RESULT ok")
