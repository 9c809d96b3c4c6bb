// vorn-screen-time WINDOW X Y WIDTH SECONDS: reads, about twenty times a
// second for SECONDS, the frame a movie made with a time code
// (vorn-make-game --timed-movie) shows in X window WINDOW (a number, as
// xdotool gives it), its band WIDTH pixels wide from (X, Y) of the window,
// and prints a line for each look: the milliseconds since the first look and
// the frame (-1 when no time code stands there). libX11 is looked up at run
// time, as the player's window layer loads it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "writer/MovieFrameWriter.h"

namespace {

struct XCalls {
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
};

bool LoadX(XCalls& x) {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    x.open = reinterpret_cast<decltype(x.open)>(dlsym(lib, "XOpenDisplay"));
    x.close = reinterpret_cast<decltype(x.close)>(dlsym(lib, "XCloseDisplay"));
    x.getImage = reinterpret_cast<decltype(x.getImage)>(dlsym(lib, "XGetImage"));
    return x.open && x.close && x.getImage;
}

// The mean brightness of the pixels around (x, y) of the image, 0..255.
int Grey(XImage* image, int x, int y) {
    int sum = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const unsigned long p = XGetPixel(image, x + dx, y + dy);
            sum += static_cast<int>(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
            ++n;
        }
    return sum / n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: vorn-screen-time WINDOW X Y WIDTH SECONDS\n", stderr);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]);
    const double seconds = std::atof(argv[5]);
    const int bar = width / MOVIE_TIME_CODE_BITS;
    if (bar < 6 || seconds <= 0 || seconds > 600) {
        std::fputs("vorn-screen-time: the band is too narrow or the time out of 0..600 s\n", stderr);
        return 2;
    }
    XCalls xc;
    if (!LoadX(xc)) {
        std::fputs("vorn-screen-time: no libX11\n", stderr);
        return 1;
    }
    Display* display = xc.open(nullptr);
    if (!display) {
        std::fputs("vorn-screen-time: no display\n", stderr);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        if (ms > seconds * 1000) break;
        int frame = -1;
        XImage* image =
            xc.getImage(display, window, x, y, static_cast<unsigned>(bar * MOVIE_TIME_CODE_BITS), 5, AllPlanes, ZPixmap);
        if (image) {
            int grey[MOVIE_TIME_CODE_BITS];
            for (int b = 0; b < MOVIE_TIME_CODE_BITS; ++b) grey[b] = Grey(image, b * bar + bar / 2, 2);
            frame = MovieWriter_ReadTimeCode(grey);
            XDestroyImage(image);
        }
        std::printf("%ld %d\n", ms, frame);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xc.close(display);
    return 0;
}
