# JUCE's LV2 helper always gives the maintainer a foaf:mbox, made from the company e-mail; with
# none it writes "foaf:mbox <>", which hosts resolve to the bundle's own file URL. Kovalto has no
# public e-mail address, so the line goes. Run with -DTTL=<the bundle's dsp.ttl>.
file(READ "${TTL}" text)
string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\n" "" stripped "${text}")
if(NOT stripped STREQUAL text)
    file(WRITE "${TTL}" "${stripped}")
endif()
