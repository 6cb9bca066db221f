#pragma once

#include <cstdio>

// A one-line progress bar on standard error, drawn only when standard error is a terminal (so
// logs and pipes get no control characters) and redrawn only when the percentage changes.
class TerminalProgress
{
public:
    TerminalProgress();
    ~TerminalProgress();

    void update (double fraction);

    // Clears the bar so the next line starts clean.
    void finish();

    bool isShown() const noexcept { return enabled; }

private:
    bool enabled;
    int lastPercent = -1;
    bool drawn = false;
};
