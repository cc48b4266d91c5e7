// How the core allocates. Code allocates with the throwing new and the
// standard containers. Running out of memory (or asking for a size no
// container can hold) is caught in one of two places and turned into that
// place's failure answer, so that no std::bad_alloc ever reaches a thread
// procedure, a Win32 callback or a hook the platform library calls:
// - where control comes in from outside: the worker's dispatch, the
//   callbacks of the platform library, the methods windows call;
// - around one step whose failure must be answered without skipping what
//   follows it (waking a thread that waits, freeing what was taken), with
//   Checked.
// Raw blocks handed across a boundary come from malloc or new (std::nothrow)
// and are tested for null. Any other exception ends the process.
#pragma once

#include <new>
#include <stdexcept>

// Runs `body` and returns its answer; `failure` when it ran out of memory.
template <class R, class Body>
R AnswerNoMemory(R failure, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return failure;
    } catch (const std::length_error&) {
        return failure;
    }
}

// Runs `step`; false when it ran out of memory, in which case it must have
// changed nothing that matters to the caller.
template <class Step>
bool Checked(Step&& step) noexcept
{
    return AnswerNoMemory(false, [&] {
        step();
        return true;
    });
}
