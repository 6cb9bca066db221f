#!/usr/bin/env python3
"""Writes a Kovalto kit folder (KIT.drumkit plus one sample folder per pad) from a Hydrogen
drumkit folder, in the form every Kovalto build reads: each pad names a folder whose files carry
velocity-level marks (_PP, _P, _MP, _F, _FF), so an older build without Hydrogen support renders
the same samples. The pads take the demo groove's notes (kick, snare, hats, toms, crash) by
instrument name; the files are linked, not copied.

    hydrogen-groove-kit.py HYDROGEN_KIT_FOLDER OUT_FOLDER
"""
import os
import sys
import xml.etree.ElementTree as ElementTree

# (note, pad name, words that pick the instrument, words that rule it out)
PADS = [
    (36, "Kick", ["kick"], []),
    (38, "Snare", ["snare"], ["rim", "stick", "side"]),
    (42, "Closed Hat", ["hat closed", "closed"], []),
    (46, "Open Hat", ["hat open", "open"], ["semi"]),
    (45, "Low Tom", ["tom floor", "floor"], []),
    (48, "Mid Tom", ["tom 2"], []),
    (50, "High Tom", ["tom 1"], []),
    (49, "Crash", ["crash"], ["flink"]),
]
LEVELS = [("PP", 0.15), ("P", 0.35), ("MP", 0.55), ("F", 0.8), ("FF", 1.0)]


def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(element, name):
    return [child for child in element if local(child.tag) == name]


def text(element, name, default=""):
    found = children(element, name)
    return found[0].text or default if found else default


def layers_of(instrument):
    """(max velocity, file name) of each layer, in any of the layouts Hydrogen has written."""
    holders = [instrument] + [c for c in instrument.iter() if local(c.tag) == "instrumentComponent"]
    layers = []
    for holder in holders:
        for layer in children(holder, "layer"):
            layers.append((float(text(layer, "max", "1")), text(layer, "filename")))
    if not layers and text(instrument, "filename"):
        layers.append((1.0, text(instrument, "filename")))
    return sorted(layers)


def level_for(max_velocity):
    for name, high in LEVELS:
        if max_velocity <= high + 1e-6:
            return name
    return "FF"


def main(source, out):
    root = ElementTree.parse(os.path.join(source, "drumkit.xml")).getroot()
    instruments = [i for i in root.iter() if local(i.tag) == "instrument" and layers_of(i)]
    os.makedirs(out, exist_ok=True)
    pads = []
    for note, pad_name, wanted, unwanted in PADS:
        for instrument in instruments:
            name = text(instrument, "name").lower()
            if any(w in name for w in wanted) and not any(u in name for u in unwanted):
                break
        else:
            continue
        folder = os.path.join(out, pad_name.replace(" ", ""))
        os.makedirs(folder, exist_ok=True)
        used = set()
        for max_velocity, filename in layers_of(instrument):
            level = level_for(max_velocity)
            while level in used and level != "FF":
                level = LEVELS[[n for n, _ in LEVELS].index(level) + 1][0]
            used.add(level)
            base, extension = os.path.splitext(filename)
            link = os.path.join(folder, f"{pad_name.replace(' ', '')}_{level}_{len(used)}{extension}")
            if not os.path.lexists(link):
                os.symlink(os.path.abspath(os.path.join(source, filename)), link)
        pads.append((note, pad_name, folder))

    with open(os.path.join(out, "Kit.drumkit"), "w", encoding="utf-8") as kit:
        kit.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        kit.write(f'<KovaltoKit version="1.0" numPads="{len(pads)}">\n')
        for index, (note, pad_name, folder) in enumerate(pads):
            kit.write(f'  <Pad index="{index}" name="{pad_name}" midiNote="{note}" samplePath="{os.path.abspath(folder)}"/>\n')
        kit.write("</KovaltoKit>\n")
    print(os.path.join(out, "Kit.drumkit"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
