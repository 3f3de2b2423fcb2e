// first-paint PATCH.ppm[,PATCH.ppm...] TIMEOUT-SECONDS COMMAND [ARG...]
//
// Starts COMMAND and watches the screen as a user sees it: it reads the
// whole root window again and again (through shared memory, so a poll costs
// the X server one copy) until one of the patches (a piece of the picture,
// as a PPM file: its top-left corner, its centre, where a viewer may show
// either) shows somewhere on it. Prints the milliseconds from the start
// to that moment, then ends COMMAND. Exit status 1 when the patch did not
// show within the timeout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Patch {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool readPpm(const char* path, Patch& patch, int keep)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    int w, h, maxval;
    const bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && w > 0 && h > 0 &&
                    std::fgetc(f) != EOF;
    std::vector<unsigned char> all(ok ? std::size_t(w) * h * 3 : 0);
    const bool read = ok && std::fread(all.data(), 1, all.size(), f) == all.size();
    std::fclose(f);
    if (!read)
        return false;
    patch.width = std::min(w, keep);
    patch.height = std::min(h, keep);
    for (int y = 0; y < patch.height; ++y)
        patch.rgb.insert(patch.rgb.end(), all.begin() + std::size_t(y) * w * 3,
                         all.begin() + std::size_t(y) * w * 3 + patch.width * 3);
    return true;
}

// Decoders round a little differently, most of all at sharp edges (a viewer
// may upsample the colours more coarsely): three in four pixels near enough.
constexpr int kTolerance = 24;

bool near(unsigned pixel, const unsigned char* rgb)
{
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return std::abs(r - rgb[0]) <= kTolerance && std::abs(g - rgb[1]) <= kTolerance &&
           std::abs(b - rgb[2]) <= kTolerance;
}

bool shows(const XImage* image, const Patch& patch);

bool showsAny(const XImage* image, const std::vector<Patch>& patches)
{
    for (const Patch& patch : patches)
        if (shows(image, patch))
            return true;
    return false;
}

bool shows(const XImage* image, const Patch& patch)
{
    const auto row = [&](int y) {
        return reinterpret_cast<const unsigned*>(image->data + std::size_t(y) * image->bytes_per_line);
    };
    // Three in four must match: a place is given up once more than a quarter
    // have not. A screen full of the first pixel's colour (a window's grey
    // panels) then takes hardly longer to search than an empty one, and the
    // polls, whose length is how late a paint may be seen, stay short
    // whatever a program shows around its picture.
    const int allowed = patch.width * patch.height - patch.width * patch.height * 3 / 4;
    for (int y = 0; y + patch.height <= image->height; ++y) {
        const unsigned* line = row(y);
        for (int x = 0; x + patch.width <= image->width; ++x) {
            if (!near(line[x], patch.rgb.data()))
                continue;
            int missing = 0;
            for (int py = 0; py < patch.height && missing <= allowed; ++py) {
                const unsigned* screen = row(y + py) + x;
                const unsigned char* want = patch.rgb.data() + std::size_t(py) * patch.width * 3;
                for (int px = 0; px < patch.width; ++px)
                    missing += !near(screen[px], want + px * 3);
            }
            if (missing <= allowed)
                return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PATCH.ppm[,PATCH.ppm...] TIMEOUT-SECONDS COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    std::vector<Patch> patches;
    for (char* name = std::strtok(argv[1], ","); name; name = std::strtok(nullptr, ",")) {
        patches.emplace_back();
        if (!readPpm(name, patches.back(), 24)) {
            std::fprintf(stderr, "%s: cannot read %s as a binary PPM\n", argv[0], name);
            return 2;
        }
    }
    const double timeout = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "%s: no X display with shared memory\n", argv[0]);
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &shm, width, height);
    if (!image || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "%s: the screen must be 24 bits deep\n", argv[0]);
        return 2;
    }
    shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both have detached

    // The window of a program run just before may still be on the screen.
    for (int i = 0; i < 5000; ++i) {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        if (!showsAny(image, patches))
            break;
        usleep(1000);
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    double ms = -1;
    for (;;) {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        const double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (showsAny(image, patches)) {
            ms = now;
            break;
        }
        if (now > timeout * 1000 || waitpid(child, nullptr, WNOHANG) == child)
            break;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    if (ms < 0) {
        std::fprintf(stderr, "%s: the picture did not show\n", argv[0]);
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
