#pragma once

// Ctrl-C (SIGINT) and SIGTERM only set a flag, so that a render stops between two blocks and removes its
// temporary file instead of leaving it behind. A signal that was ignored when the renderer started (as in a
// script's background job) stays ignored.
void catchInterruptions();

// The signal that asked the render to stop, or 0.
int interruptingSignal();

// "SIGINT" or "SIGTERM".
const char* signalName (int signal);
