#pragma once

#include "PublishedHandover.h"
#include "SampleSet.h"

// A pad's sample set, from the loading threads to the audio thread.
using SampleSetHandover = PublishedHandover<SampleSet>;
