// The input module's start and end (InitInput, EndInput in engine/core/input/input.h) and what its
// queries and updates share.
#pragma once

// The pump as the input updates run it: true when it reports the program is to stop.
bool InputPumpStops();
// What a public query does first: wait while the window is inactive, and start input when it isn't
// started. True, with `*result` set to the start's answer, when the query is to return that instead.
bool InputStartedOrAnswer(int* result);
