#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// Above the pad grid: one button per bank of 16 pads (A: 1-16 ... D: 49-64), the shown bank lit
// and a bank without active pads dimmed, and ADD PAD / REMOVE PAD for the number of pads.
class PadBankBar : public juce::Component
{
public:
    static constexpr int padsPerBank = 16;
    static constexpr int numBanks = 4;

    PadBankBar();

    // Updates the buttons for this many active pads with `bank` shown.
    void show (int numPads, int bank);

    bool isBankDimmed (int bank) const;

    static int bankOfPad (int padIndex) noexcept { return padIndex / padsPerBank; }
    static juce::String bankName (int bank) { return juce::String::charToString ((juce::juce_wchar) ('A' + bank)); }

    std::function<void (int bank)> onBankChosen;
    std::function<void()> onAddPad, onRemovePad;

    void resized() override;

    std::array<juce::TextButton, numBanks> bankButtons;
    juce::TextButton addPadButton { "ADD PAD" };
    juce::TextButton removePadButton { "REMOVE PAD" };

    static constexpr float designHeight = 20.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadBankBar)
};
