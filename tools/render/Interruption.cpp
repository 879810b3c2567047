/*
 * Turns SIGINT and SIGTERM into a stored signal number that the render loop polls, so the handler
 * itself does nothing but one assignment.
 */
#include "Interruption.h"

#include <csignal>
#include <initializer_list>

namespace
{
// Volatile makes every poll read it afresh; a second signal replaces the first one's number.
volatile std::sig_atomic_t received = 0;

extern "C"
{
    static void onInterruption (int signal) { received = signal; }
}
} // namespace

void catchInterruptions()
{
    for (const int signal : { SIGINT, SIGTERM })
    {
        struct sigaction previous
        {
        };
        // With a null action this call only queries the present disposition.
        if (sigaction (signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action
        {
        };
        action.sa_handler = onInterruption;
        sigemptyset (&action.sa_mask);
        // Restarted, so a write under way when the signal comes is not taken for a failed one.
        action.sa_flags = SA_RESTART;
        sigaction (signal, &action, nullptr);
    }
}

int interruptingSignal()
{
    return received;
}

const char* signalName (int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM"
                                                           : "a signal";
}
