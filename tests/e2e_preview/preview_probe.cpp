// SPDX-License-Identifier: MIT
// Watches a running program's preview from outside, on the X display, as its user sees it.
//
//   preview_probe open PID WINDOW KEYS...
//       Presses KEYS (xdotool's names) in the program's window WINDOW, then prints one line as
//       each thing happens, the times in ms from just before the keys were sent:
//         window MS ID   a window of PID whose title begins with "Preview" is on the screen
//         drawn MS INK   it shows a sheet with text on it (INK dark pixels on white paper)
//       From the keys on, the program is pinged (_NET_WM_PING, which its event loop answers as it
//       answers any input) again and again, one ping at a time, until SIGTERM; then it prints
//         pings N median MS worst MS
//       the time each took from the ping sent to its answer received. Exits 1 when no window
//       came within 30 s.
//   preview_probe clipboard
//       Prints the text the clipboard holds (as UTF-8); exits 1 when no one answers in 5 s.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Dark pixels on white that make a sheet of text: a line of a report at the smallest zoom has
// a few hundred.
constexpr int kSheetInk = 500;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property's bytes; empty when there is none.
std::string property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                     std::uint32_t longs = 1 << 20) {
    auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
    if (!reply) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

struct Display {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_atom_t clientList, netWmPid, netWmName, utf8, protocols, ping, clipboard, target;

    bool open() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return false;
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        clientList = internAtom(c, "_NET_CLIENT_LIST");
        netWmPid = internAtom(c, "_NET_WM_PID");
        netWmName = internAtom(c, "_NET_WM_NAME");
        utf8 = internAtom(c, "UTF8_STRING");
        protocols = internAtom(c, "WM_PROTOCOLS");
        ping = internAtom(c, "_NET_WM_PING");
        clipboard = internAtom(c, "CLIPBOARD");
        target = internAtom(c, "PREVIEW_PROBE_TEXT");
        return true;
    }
    ~Display() {
        if (c) xcb_disconnect(c);
    }

    // The first window the window manager lists of `pid` whose title begins with `title`.
    xcb_window_t findWindow(pid_t pid, std::string_view title) {
        const std::string list = property(c, screen->root, clientList, XCB_ATOM_WINDOW);
        for (std::size_t at = 0; at + 4 <= list.size(); at += 4) {
            xcb_window_t w;
            std::memcpy(&w, list.data() + at, 4);
            const std::string owner = property(c, w, netWmPid, XCB_ATOM_CARDINAL, 1);
            if (owner.size() < 4) continue;
            std::uint32_t p;
            std::memcpy(&p, owner.data(), 4);
            if (static_cast<pid_t>(p) != pid) continue;
            if (property(c, w, netWmName, utf8).rfind(title, 0) == 0) return w;
        }
        return XCB_WINDOW_NONE;
    }

    // The pixels of `window` (the root window: the whole screen) below its top `eighths` eighths,
    // 32 bits each as a 24-bit screen has them; no image when they cannot be read.
    struct Pixels {
        int x = 0, y = 0, width = 0, height = 0;  // on the screen
        std::size_t stride = 0;
        Reply<xcb_get_image_reply_t> image{nullptr, &std::free};
        const std::uint8_t* at(int sx, int sy) const {
            if (sx < x || sy < y || sx >= x + width || sy >= y + height) return nullptr;
            return xcb_get_image_data(image.get()) + static_cast<std::size_t>(sy - y) * stride +
                   static_cast<std::size_t>(sx - x) * 4;
        }
    };
    Pixels pixels(xcb_window_t window, int eighths) {
        Pixels p;
        auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        auto origin = owned(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr));
        if (!geometry || !origin) return p;
        const int top = geometry->height * eighths / 8;
        if (geometry->height <= top) return p;
        const int rows = geometry->height - top;
        p.image = owned(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<std::int16_t>(top),
                                              geometry->width, static_cast<std::uint16_t>(rows), ~0u),
                                nullptr));
        if (!p.image) return p;
        const auto length = static_cast<std::size_t>(xcb_get_image_data_length(p.image.get()));
        if (length % static_cast<std::size_t>(rows) != 0 || length / rows < geometry->width * 4u) {
            p.image.reset();
            return p;
        }
        p.stride = length / static_cast<std::size_t>(rows);
        p.x = origin->dst_x;
        p.y = origin->dst_y + top;
        p.width = geometry->width;
        p.height = rows;
        return p;
    }

    // How much of `window` shows text on white paper that was not on the screen `before`: dark
    // pixels with white either side, below the tool bar. A sheet waiting for its image is white
    // without text (its shadow has white on one side only); before the sheets are laid out the
    // view is grey with a line of text on it; and what a window shows before its program first
    // paints it is what was there before.
    int sheetInk(xcb_window_t window, const Pixels& before) {
        const Pixels now = pixels(window, 1);
        if (!now.image) return 0;
        auto white = [](const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; };
        auto dark = [](const std::uint8_t* p) { return p[0] + p[1] + p[2] < 3 * 100; };
        int inked = 0;
        for (int y = now.y; y < now.y + now.height; ++y)
            for (int x = now.x + 4; x < now.x + now.width - 4; ++x) {
                const std::uint8_t* p = now.at(x, y);
                if (!dark(p) || !white(now.at(x - 4, y)) || !white(now.at(x + 4, y))) continue;
                const std::uint8_t* was = before.at(x, y);
                if (!was || std::memcmp(was, p, 3) != 0) ++inked;
            }
        return inked;
    }

    void sendPing(xcb_window_t window, std::uint32_t serial) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial;
        event.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
};

volatile sig_atomic_t stopRequested = 0;

int open(pid_t pid, xcb_window_t mainWindow, char** keys) {
    Display d;
    if (!d.open()) {
        std::fprintf(stderr, "preview_probe: cannot open the display\n");
        return 1;
    }
    // The answer to a ping goes to the root window, to those who listen to its structure.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(d.c, d.screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(d.c);
    struct sigaction stop {};
    stop.sa_handler = [](int) { stopRequested = 1; };
    sigaction(SIGTERM, &stop, nullptr);

    std::vector<char*> xdotool{const_cast<char*>("xdotool"), const_cast<char*>("key"),
                               const_cast<char*>("--clearmodifiers")};
    for (char** k = keys; *k; ++k) xdotool.push_back(*k);
    xdotool.push_back(nullptr);
    const Display::Pixels before = d.pixels(d.screen->root, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, xdotool.data(), environ) != 0) {
        std::perror("preview_probe: xdotool");
        return 1;
    }

    xcb_window_t preview = XCB_WINDOW_NONE;
    bool drawn = false;
    std::vector<double> pings;
    std::uint32_t serial = 0;
    bool waiting = false;
    Clock::time_point sent, lastLook;
    pollfd fd{xcb_get_file_descriptor(d.c), POLLIN, 0};
    while (!stopRequested) {
        if (!preview && msSince(start) > 30000) {
            std::fprintf(stderr, "preview_probe: no preview window in 30 s\n");
            return 1;
        }
        // Look for the window and its first sheet every few ms, between pings, so that the time
        // a look takes is never counted in a ping's.
        if (!waiting && !drawn && msSince(lastLook) >= 4) {
            lastLook = Clock::now();
            if (!preview && (preview = d.findWindow(pid, "Preview")))
                std::printf("window %.1f %u\n", msSince(start), preview);
            if (preview) {
                const double at = msSince(start);
                const int ink = d.sheetInk(preview, before);
                if ((drawn = ink > kSheetInk)) std::printf("drawn %.1f %d\n", at, ink);
            }
            std::fflush(stdout);
        }
        if (!waiting) {
            d.sendPing(preview ? preview : mainWindow, ++serial);
            sent = Clock::now();
            waiting = true;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(d.c)) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->window == d.screen->root &&
                message->data.data32[0] == d.ping && message->data.data32[1] == serial && waiting) {
                pings.push_back(msSince(sent));
                waiting = false;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(d.c)) {
            std::fprintf(stderr, "preview_probe: the display went away\n");
            return 1;
        }
        // The next ping a few ms after an answer; an answer awaited is watched for meanwhile.
        ::poll(&fd, 1, waiting ? 2 : 0);
        if (!waiting) ::poll(nullptr, 0, 5);
    }
    // A ping still unanswered at the stop counts for as long as it has waited.
    if (waiting) pings.push_back(msSince(sent));
    int status = 0;
    ::waitpid(child, &status, 0);
    std::sort(pings.begin(), pings.end());
    std::printf("pings %zu median %.1f worst %.1f\n", pings.size(), pings.empty() ? -1.0 : pings[pings.size() / 2],
                pings.empty() ? -1.0 : pings.back());
    return 0;
}

int clipboard() {
    Display d;
    if (!d.open()) return 1;
    const xcb_window_t w = xcb_generate_id(d.c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(d.c, XCB_COPY_FROM_PARENT, w, d.screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_convert_selection(d.c, w, d.clipboard, d.utf8, d.target, XCB_CURRENT_TIME);
    xcb_flush(d.c);
    const auto start = Clock::now();
    pollfd fd{xcb_get_file_descriptor(d.c), POLLIN, 0};
    while (msSince(start) < 5000) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(d.c)) {
            const bool notified = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
            const auto property_ = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
            std::free(event);
            if (!notified) continue;
            if (property_ == XCB_ATOM_NONE) return 1;
            const std::string text = property(d.c, w, d.target, d.utf8);
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        ::poll(&fd, 1, 50);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "open" && argc > 4) return open(std::atoi(argv[2]), std::strtoul(argv[3], nullptr, 0), argv + 4);
    if (command == "clipboard" && argc == 2) return clipboard();
    std::fprintf(stderr, "usage: preview_probe open PID WINDOW KEYS... | preview_probe clipboard\n");
    return 2;
}
