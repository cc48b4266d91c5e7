// How core/room allocates: every allocation is checked where it happens and
// its failure answered with a result code, so that no std::bad_alloc reaches
// the library's event thread, a worker, a game link's dispatcher or a window
// procedure. Raw blocks come from malloc or new (std::nothrow) and are tested
// for null. Growth of standard containers, and calls into code that
// allocates by throwing (strings, the lobby session's copies, the functions
// the lobby hands in), run inside Checked(). Nothing else here catches.
#pragma once

#include <new>
#include <stdexcept>

// Runs `step`; false when it ran out of memory (or asked for a size no
// container can hold), in which case it must have changed nothing that
// matters to the caller. Any other exception ends the process, as before.
template <class Step>
bool Checked(Step&& step) noexcept
{
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}
