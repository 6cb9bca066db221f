/*
 * Redraws one line on standard error in place and erases it when done.
 */
#include "TerminalProgress.h"

#include <unistd.h>

#include <algorithm>

TerminalProgress::TerminalProgress()
    : enabled (isatty (STDERR_FILENO) == 1)
{
}

TerminalProgress::~TerminalProgress()
{
    finish();
}

void TerminalProgress::update (double fraction)
{
    if (! enabled)
        return;

    const int percent = std::clamp ((int) (fraction * 100.0), 0, 100);
    if (percent == lastPercent)
        return;

    lastPercent = percent;
    constexpr int width = 40;
    // Integer division rounds down: 37% fills 14 of 40 cells, and only 100% fills them all.
    const int filled = percent * width / 100;

    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';

    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush (stderr);
    drawn = true;
}

void TerminalProgress::finish()
{
    // Makes a second call harmless, as the destructor calls this again after an explicit finish().
    if (drawn)
    {
        std::fprintf (stderr, "\r\033[K");
        std::fflush (stderr);
        drawn = false;
    }
}
