// What a window manager sends a window when its close button is pressed, for display tests.
// Include after the test framework: the X headers define macros that clash with it.
#pragma once

#include <X11/Xlib.h>

inline void request_close(Display* d, ::Window w) {
  XEvent e {};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}
