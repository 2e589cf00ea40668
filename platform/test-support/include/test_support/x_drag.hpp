// What another program's drag sends a window it passes over, for tests that play such a program
// on an X display. Include after the test framework: the X headers define macros that clash
// with it.
#pragma once

#include <X11/Xlib.h>

namespace test_support {

// The first messages of a drag from `source` over `target`: its start, with the dragged kinds in
// the message itself (version 5), then its position at (`root_x`, `root_y`) on the screen.
// Sent, not flushed.
inline void send_drag_start(Display* d, Window target, Window source, int root_x, int root_y) {
  const auto message = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
  };
  message("XdndEnter", 5L << 24, static_cast<long>(XInternAtom(d, "text/uri-list", False)), 0, 0);
  message("XdndPosition", 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
          static_cast<long>(XInternAtom(d, "XdndActionCopy", False)));
}

}  // namespace test_support
