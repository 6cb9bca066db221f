/*
 * Builds the starting inputs for several fuzz targets and writes them below `out`, a subfolder for
 * each kind of input. Each block makes its folder first, lays the bytes out as its target takes
 * them apart, then replaces the file, so a second run rewrites the same seeds. The Hydrogen
 * document is shared: the loose XML, both packed archives and the entry list carry it, and an edit
 * to it reaches all four. The SFZ and folder-import seeds put several things into one file, as
 * texts parted by zero bytes or as a count byte followed by names.
 */
#include "KitFormatSeeds.h"

#include "formats/KitFolderList.h"
#include "support/TarFixtures.h"

namespace fuzz
{
    namespace
    {
        // Names its samples in three ways: layers directly in the instrument (Kick), layers inside
        // an instrumentComponent (Open Hat) and a bare filename without a layer (Snare). Pan
        // likewise appears both as a left/right pair and as one value. Break lines only between
        // elements: the entry list strips the newlines to fit the document on one line, which
        // would glue together two attributes parted by nothing else.
        const char* const smallHydrogenKit =
            "<?xml version=\"1.0\"?>\n<drumkit_info xmlns=\"http://www.hydrogen-music.org/drumkit\"><name>Seed</name>"
            "<componentList><drumkitComponent><id>0</id><volume>0.8</volume></drumkitComponent></componentList>"
            "<instrumentList><instrument><name>Kick</name><volume>0.9</volume><gain>1.2</gain><pan_L>1</pan_L><pan_R>0.5</pan_R>"
            "<Attack>10</Attack><Decay>100</Decay><Sustain>0.8</Sustain><Release>1000</Release><muteGroup>1</muteGroup>"
            "<midiOutNote>36</midiOutNote><layer><filename>a.wav</filename><min>0</min><max>0.5</max><gain>1</gain><pitch>0</pitch></layer>"
            "<layer><filename>b.wav</filename><min>0.5</min><max>1</max><gain>0.7</gain><pitch>1</pitch></layer></instrument>"
            "<instrument><name>Open Hat</name><pan>0.3</pan><pitchOffset>-1</pitchOffset><isStopNote>true</isStopNote>"
            "<sampleSelectionAlgo>ROUND_ROBIN</sampleSelectionAlgo><midiOutNote>46</midiOutNote><instrumentComponent>"
            "<component_id>0</component_id><gain>1</gain><layer><filename>c.wav</filename></layer>"
            "<layer><filename>d.wav</filename></layer></instrumentComponent></instrument>"
            "<instrument><name>Snare</name><filename>e.wav</filename></instrument></instrumentList></drumkit_info>\n";

        // The main text. $K is defined here but used in the first include, so it reads as key 36
        // only if definitions carry over into included files. Groups 1 and 2 name each other in
        // off_by.
        const char* const sfzKit =
            "// seed\n#define $K 36\n<control> default_path=s\\ note_offset=0\n#include \"a.sfz\"\n"
            "<master> loop_mode=one_shot\n<group> group=1 off_by=2 <region> key=f#2 sample=hat c.wav\n"
            "<group> group=2 off_by=1 <region> key=46 sample=hat o.wav volume=-3 pan=20 tune=10\n"
            "/* block */ <region> lokey=c4 hikey=d4 pitch_keycenter=c4 sample=tom.wav note_polyphony=2 output=4\n";
        // Velocities 0 to 63 alternate between k1.wav and k2.wav by seq_position; 64 and up go to
        // k3.wav.
        const char* const sfzInclude =
            "<global> ampeg_attack=0.001 ampeg_decay=0.2 ampeg_sustain=50 ampeg_release=0.1\n"
            "<group> key=$K seq_length=2 <region> lovel=0 hivel=63 seq_position=1 sample=k1.wav\n"
            "<region> lovel=0 hivel=63 seq_position=2 sample=k2.wav <region> lovel=64 sample=k3.wav lorand=0 hirand=0.5\n"
            "#include \"b.sfz\"\n";
        const char* const sfzSecondInclude = "<region> key=38 sample=snare.wav trigger=attack transpose=1\n<curve> v000=0\n";
    }

    void writeKitFormatSeeds (const juce::File& out)
    {
        const auto hydrogen = out.getChildFile ("hydrogen");
        hydrogen.createDirectory();
        hydrogen.getChildFile ("small.xml").replaceWithText (smallHydrogenKit);

        // The smallest installed kit: larger seeds would slow every input down.
        const juce::File debianKit ("/usr/share/hydrogen/data/drumkits/Audiophob/drumkit.xml");
        // Without the installed kit this seed is left out and the others are still written.
        if (debianKit.existsAsFile())
            debianKit.copyFileTo (hydrogen.getChildFile ("audiophob.xml"));

        const auto archives = out.getChildFile ("h2drumkit");
        archives.createDirectory();
        using Type = fixtures::TarEntry::Type;
        // No entry announces the folder "sub", so unpacking b.wav has to cope with a parent that
        // was not listed.
        const auto packed = fixtures::makeTarGz ({ { "Seed Kit", {}, Type::folder },
                                                   { "Seed Kit/drumkit.xml", smallHydrogenKit },
                                                   { "Seed Kit/a.wav", "RIFF" },
                                                   { "Seed Kit/sub/b.wav", "RIFF" } });
        archives.getChildFile ("kit.h2drumkit").replaceWithData (packed.getData(), packed.getSize());
        // A symbolic link pointing out of the kit's folder; the archive target fails if any link
        // turns up on disk.
        const auto linked = fixtures::makeTarGz ({ { "Seed Kit/drumkit.xml", smallHydrogenKit },
                                                   { "Seed Kit/a.wav", "../b", Type::symlink } });
        archives.getChildFile ("link.h2drumkit").replaceWithData (linked.getData(), linked.getSize());

        // Entry lists the target packs itself (see HydrogenArchiveFuzzer.cpp): names and kinds to mutate.
        archives.getChildFile ("entries.txt").replaceWithText (juce::String ("entries\n")
            + "dSeed Kit\nfSeed Kit/drumkit.xml\t" + juce::String (smallHydrogenKit).removeCharacters ("\n") + "\nfSeed Kit/a.wav\tRIFF\n"
            + "fSeed Kit/sub/./b.wav\tRIFF\ndSeed Kit/Empty\nsSeed Kit/c.wav\ta.wav\nhSeed Kit/d.wav\tSeed Kit/a.wav\n"
            + "fSeed Kit/../e.wav\tx\nf~/f.wav\tx\nfSeed Kit\\g.wav\tx\n");

        const auto sfz = out.getChildFile ("sfz");
        sfz.createDirectory();
        juce::MemoryOutputStream files;
        files << sfzKit;
        // Streaming a C string leaves out its terminator, so the zero that parts two texts has to
        // be written by hand.
        files.writeByte (0);
        files << sfzInclude;
        files.writeByte (0);
        files << sfzSecondInclude;
        sfz.getChildFile ("kit.bin").replaceWithData (files.getData(), files.getDataSize());

        // Definitions multiplying and includes fanning out: a few mutations from the limits.
        juce::MemoryOutputStream growing;
        // $A is 10 characters, $B four of those (40) and $C four of those (160), so the sample
        // name grows to 164 with its extension.
        growing << "#define $A 0123456789\n#define $B $A$A$A$A\n#define $C $B$B$B$B\n<region> key=36 sample=$C.wav\n"
                   "#include \"a.sfz\"\n#include \"a.sfz\"\n";
        growing.writeByte (0);
        // Taking the pieces as a.sfz, b.sfz and c.sfz in turn, the last is reached 2 x 4 x 4 = 32
        // times, giving 64 regions from its two.
        growing << "#include \"b.sfz\"\n#include \"b.sfz\"\n#include \"b.sfz\"\n#include \"b.sfz\"\n";
        growing.writeByte (0);
        growing << "#include \"c.sfz\"\n#include \"c.sfz\"\n#include \"c.sfz\"\n#include \"c.sfz\"\n";
        growing.writeByte (0);
        growing << "<region> lokey=0 hikey=127 sample=s.wav\n<region> key=38 sample=s.wav\n";
        sfz.getChildFile ("growing.bin").replaceWithData (growing.getData(), growing.getDataSize());

        const auto kitFolders = out.getChildFile ("kitfolders");
        kitFolders.createDirectory();
        // Written by the list's own writer, so the seed follows the format the reader expects. The
        // third path holds a non-ASCII letter and characters XML must escape.
        KitFolderList::write (kitFolders.getChildFile ("list.xml"),
                              { juce::File ("/home/user/Drums"), juce::File ("/mnt/samples/Kits"),
                                juce::File (juce::CharPointer_UTF8 ("/home/user/Schlagzeug \xc3\xa4 & <Set>")) });

        // The pad count, then one file name a line: instrument words, name order, other types.
        const auto folderKit = out.getChildFile ("folderkit");
        folderKit.createDirectory();
        // The target takes the first byte modulo maxPads + 1 as the pad count and the rest as
        // names, so the count is a raw byte, not a digit.
        const auto names = [&] (const char* file, juce::uint8 numPads, const char* lines) {
            juce::MemoryOutputStream bytes;
            bytes.writeByte ((char) numPads);
            bytes << lines;
            folderKit.getChildFile (file).replaceWithData (bytes.getData(), bytes.getDataSize());
        };
        // Two names contain "kick": if both lead to one pad, the first in name order must hold it.
        names ("drums.txt", 12, "Kick_01.wav\nkick 02.wav\nSnare.flac\nOpenHH.aiff\nClosedHiHat.wav\nLowTom.ogg\n"
                                "RideBell.wav\nCowbell.mp3\nRim.wav\nperc1.wav\nnotes.txt\n.hidden.wav\n");
        // Five files for three pads, so at least two are left over; a file whose instrument's pad
        // is beyond the third competes for a free pad like one naming no instrument.
        names ("few-pads.txt", 3, "BD909.wav\nSD.wav\nclap.wav\nshaker.wav\nfx.wav\n");
    }
}
