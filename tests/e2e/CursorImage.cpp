// Prints the X server's current cursor as XFixes gives it: "WIDTH HEIGHT XHOT YHOT", then one
// line per row of ARGB pixels in hex. What the window system shows, not what the program asked.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cursor_image: cannot open the display\n");
        return 1;
    }
    XFixesCursorImage *cursor = XFixesGetCursorImage(display);
    if (!cursor) {
        std::fprintf(stderr, "cursor_image: no cursor image\n");
        return 1;
    }
    std::printf("%u %u %u %u\n", cursor->width, cursor->height, cursor->xhot, cursor->yhot);
    for (unsigned y = 0; y < cursor->height; ++y) {
        for (unsigned x = 0; x < cursor->width; ++x)
            std::printf("%s%08lx", x ? " " : "",
                        cursor->pixels[y * cursor->width + x] & 0xffffffff);
        std::printf("\n");
    }
    XFree(cursor);
    XCloseDisplay(display);
    return 0;
}
