// SPDX-License-Identifier: MIT
// Start-up time of a windowed program on a real X display: from just before the program is
// started until a top-level window whose title contains TITLE is mapped. The process that owns
// the window (its _NET_WM_PID) is then asked to end with SIGTERM, as a session logout does, and
// the command is waited for; so a wrapper such as /usr/bin/time stays to report.
//
//   bench_startup [--timeout SECONDS] [--linger SECONDS] TITLE PROGRAM [ARGUMENTS...]
//
// --linger keeps the program running that long after its window is mapped, so that it has
// drawn the window before it is asked to end (for peak memory).
//
// Prints the milliseconds to the mapped window on standard output. Exits non-zero when no such
// window appears in time, or the program ends on its own or fails at the close (ending by the
// SIGTERM itself counts as a clean end).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
}

std::string windowTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr);
    std::string title;
    if (reply) {
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return title;
}

// The process id a window's owner gave it, 0 when there is none.
pid_t windowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        pid = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

int usage() {
    std::fprintf(stderr, "usage: bench_startup [--timeout SECONDS] [--linger SECONDS] TITLE PROGRAM [ARGUMENTS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    double timeoutSeconds = 30;
    double lingerSeconds = 0;
    while (argc - first > 2) {
        const std::string_view option = argv[first];
        if (option == "--timeout")
            timeoutSeconds = std::atof(argv[first + 1]);
        else if (option == "--linger")
            lingerSeconds = std::atof(argv[first + 1]);
        else
            break;
        first += 2;
    }
    if (argc - first < 2) return usage();
    const std::string_view wanted = argv[first];
    char** program = argv + first + 1;

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench_startup: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    const xcb_atom_t netWmPid = internAtom(connection, "_NET_WM_PID");
    // Without a window manager every top-level window is a child of the root: its mapping is
    // reported here.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        ::execvp(program[0], program);
        std::perror("bench_startup: exec");
        ::_exit(127);
    }

    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    double shownMs = -1;
    pid_t owner = 0;
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (shownMs < 0 && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "bench_startup: the program ended before its window was shown\n");
            return 1;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && shownMs < 0) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                const auto mapped = Clock::now();
                std::string title = windowTitle(connection, map->window, netWmName, utf8);
                if (title.empty()) title = windowTitle(connection, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
                if (title.find(wanted) != std::string::npos) {
                    shownMs = std::chrono::duration<double, std::milli>(mapped - start).count();
                    owner = windowPid(connection, map->window, netWmPid);
                }
            }
            std::free(event);
        }
        if (shownMs < 0) ::poll(&fd, 1, 5);
    }
    xcb_disconnect(connection);

    int status = 0;
    bool ended = false;
    if (shownMs >= 0 && lingerSeconds > 0) {
        const auto until =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lingerSeconds));
        while (!ended && Clock::now() < until) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) ::poll(nullptr, 0, 10);
        }
    }
    if (!ended) {
        ::kill(owner > 0 ? owner : pid, SIGTERM);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (shownMs < 0) {
        std::fprintf(stderr, "bench_startup: no window \"%.*s\" within %.0f s\n", static_cast<int>(wanted.size()),
                     wanted.data(), timeoutSeconds);
        return 1;
    }
    // A program without a handler of its own ends by the signal itself, which is as good.
    const bool clean =
        (WIFEXITED(status) && WEXITSTATUS(status) == 0) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    if (!clean) {
        std::fprintf(stderr, "bench_startup: the program did not close cleanly\n");
        return 1;
    }
    std::printf("%.2f\n", shownMs);
    return 0;
}
