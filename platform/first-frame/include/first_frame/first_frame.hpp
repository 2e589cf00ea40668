// The moment a program's first frame is on the screen, for background work that must not take
// the processor from that frame (a start-up is measured to it).
//
// A program that is going to show a frame says so (`expect`) before anything that waits for it
// starts; it says `shown` once the frame's present has returned, or when it stops trying.
// `wait` returns once the frame is shown, and at once in a program that expects none (a tool or
// a test that never opens a window), so nothing can wait for a frame that is never coming.
// Once per process: after `shown` nothing waits again. Safe from any thread.
#pragma once

namespace first_frame {

// The program is going to show a frame; nothing once it has shown one.
void expect();
// The first frame is shown (or will never be); wakes every waiter.
void shown();
// Returns once the first frame is shown, or at once when none is expected.
void wait();

}  // namespace first_frame
