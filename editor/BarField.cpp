#include "BarField.h"

void BarField::mouseDrag (const juce::MouseEvent& event)
{
    // The bar reads horizontal positions only: a rise counts as a move to the right.
    const float rise = event.mouseDownPosition.y - event.position.y;
    juce::Slider::mouseDrag (event.withNewPosition (event.position.withX (event.position.x + rise)));
}
