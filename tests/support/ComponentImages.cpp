/*
 * Renders components off screen and makes mouse events that no real pointer produced. Pixels go
 * from a component into an image, which the comparisons then judge, either one colour with a
 * tolerance or two whole images exactly. A drag starts from the same centred press that mouseEvent
 * builds.
 */
#include "ComponentImages.h"

namespace images
{
    juce::Image paint (juce::Component& component)
    {
        // An image needs at least one pixel each way, so a component of size 0x0 yields a 1x1
        // image.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys buttons)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, buttons,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 1, false };
    }

    juce::MouseEvent dragEvent (juce::Component& component, juce::Point<float> offset)
    {
        const auto press = mouseEvent (component, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        // Only the current position moves; the mouse-down position stays at the centre, so the
        // distance from the drag start equals the offset.
        return press.withNewPosition (press.position + offset);
    }

    // Alpha is not compared. With a tolerance of 2, red 100 matches 102 but not 103.
    bool near (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
            && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
            && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Equal bounds first, so the loops read inside both images.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                    return false;
        return true;
    }
}
