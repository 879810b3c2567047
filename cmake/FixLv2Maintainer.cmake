# JUCE 7.0.5's LV2 client writes the maker's e-mail as it stands into foaf:mbox, which takes a URI: a bare
# address reads as a path relative to the bundle. Make it a mailto: URI.
# Run with -DTTL=<bundle>/dsp.ttl -DEMAIL=<address> after JUCE has written the bundle.
file(READ "${TTL}" ttl)
string(FIND "${ttl}" "foaf:mbox <${EMAIL}>" at)
if(at EQUAL -1)
    string(FIND "${ttl}" "foaf:mbox <mailto:${EMAIL}>" done)
    if(done EQUAL -1)
        message(FATAL_ERROR "no maintainer e-mail <${EMAIL}> in ${TTL}")
    endif()
    return()
endif()
string(REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" ttl "${ttl}")
file(WRITE "${TTL}" "${ttl}")
