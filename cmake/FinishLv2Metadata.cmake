# Completes the metadata JUCE's LV2 helper writes into the bundle's dsp.ttl, which it cannot be
# told to write itself:
# - the maintainer's foaf:mbox is the bare company e-mail, which hosts resolve as a path inside the
#   bundle: it becomes a mailto: address;
# - the licence (doap:license);
# - the audio outputs are named "Audio Out 1" … "Audio Out 14", the bus names appearing only on
#   their port groups: each takes its group's name and its side ("Main L", "Kick R", …).
# Run with -DTTL=<the bundle's dsp.ttl> -DLICENSE_URI=<the licence's URI>. Running it twice
# changes nothing.
#
# What lv2_validate still reports comes from JUCE's generator: tests/lv2/CheckLv2Bundle.cmake lists it.
file(READ "${TTL}" text)
set(original "${text}")

string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" text "${text}")
string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\n" "" text "${text}")

# doap:maintainer and doap:release belong to a doap:Project, which the plug-in then has to say it is.
if(NOT text MATCHES "\ta lv2:InstrumentPlugin , doap:Project ;")
    string(REPLACE "\ta lv2:InstrumentPlugin ;\n" "\ta lv2:InstrumentPlugin , doap:Project ;\n" text "${text}")
endif()

if(NOT text MATCHES "doap:license")
    string(REGEX REPLACE "(\tdoap:description \"[^\"]*\" ;\n)" "\\1\tdoap:license <${LICENSE_URI}> ;\n" text "${text}")
endif()

# (Turtle's semicolons would split CMake lists, so the ports are looked up one by one.)
set(port 1)
while(text MATCHES "lv2:name \"Audio Out ${port}\" ;\n\t\tpg:group plug:(output_group_[0-9]+) ;\n\t\tlv2:designation <[^>]*#(left|right)>")
    set(unnamed "${CMAKE_MATCH_0}")
    set(group "${CMAKE_MATCH_1}")
    set(side L)
    if(CMAKE_MATCH_2 STREQUAL "right")
        set(side R)
    endif()
    if(NOT text MATCHES "plug:${group}\n\ta pg:[A-Za-z]+ ;\n\tlv2:name \"([^\"]+)\"")
        message(FATAL_ERROR "${TTL}: the port group ${group} has no name")
    endif()
    string(REPLACE "Audio Out ${port}\"" "${CMAKE_MATCH_1} ${side}\"" named "${unnamed}")
    string(REPLACE "${unnamed}" "${named}" text "${text}")
    math(EXPR port "${port} + 1")
endwhile()

if(text MATCHES "lv2:name \"Audio Out")
    message(FATAL_ERROR "${TTL}: an audio output is neither a left nor a right side of a named group")
endif()

if(NOT text STREQUAL original)
    file(WRITE "${TTL}" "${text}")
endif()
