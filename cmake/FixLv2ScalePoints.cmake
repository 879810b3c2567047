# JUCE 7.0.5's LV2 client writes a choice parameter's scale points as normalised values (0, 0.25, ...)
# while the parameter's LV2 range is its plain index, so a host that picks "Warm" by name sets mode 0.5
# and the plug-in runs "Modern". Rewrite the mode's scale points to the indices they stand for.
# Run with -DTTL=<bundle>/dsp.ttl after JUCE has written the bundle.
file(READ "${TTL}" ttl)
string(FIND "${ttl}" "plug:mode\n" start)
if(start EQUAL -1)
    message(FATAL_ERROR "no mode parameter in ${TTL}")
endif()
string(SUBSTRING "${ttl}" 0 ${start} head)
string(SUBSTRING "${ttl}" ${start} -1 tail)
string(FIND "${tail}" " .\n" end)
math(EXPR end "${end} + 3")
string(SUBSTRING "${tail}" 0 ${end} block)
string(SUBSTRING "${tail}" ${end} -1 rest)

set(index 0)
foreach(name Modern Classic Warm Punch Loud)
    string(REGEX REPLACE "(rdfs:label \"${name}\" ;[ \t\n]*rdf:value )[0-9.]+" "\\1${index}" block "${block}")
    math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${TTL}" "${head}${block}${rest}")
