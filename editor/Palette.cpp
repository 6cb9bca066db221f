/*
 * Defines the editor's shared colours as opaque ARGB values, so an edit here changes every place
 * that draws with them.
 */
#include "Palette.h"

const juce::Colour Palette::background  { 0xff1a1a2e };
const juce::Colour Palette::panel       { 0xff16213e };
const juce::Colour Palette::accentBlue  { 0xff0f3460 };
const juce::Colour Palette::text        { 0xffe0e0e0 };
const juce::Colour Palette::textDim     { 0xffa0a0b4 };
const juce::Colour Palette::accentGreen { 0xff00ff88 };
const juce::Colour Palette::textOff     { 0xff8c8ca4 };
