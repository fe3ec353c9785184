// Starts a window program and prints the milliseconds from the start to the
// first top-level window the X server maps, then the program's resident
// memory once it has settled, and ends it. Usage:
//   tonara_map_wait SETTLE_MS PROGRAM [ARGS...]
// prints "MAP_MS RSS_KB". Runs on an X server with no window manager (Xvfb),
// where a program's top-level window is a child of the root window.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int settle_ms = std::atoi(argv[1]);
    // A server just started may take a moment to accept connections.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    for (int tries = 0; xcb_connection_has_error(connection) && tries < 50; ++tries) {
        xcb_disconnect(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        connection = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
        std::fprintf(stderr, "cannot watch the root window (a window manager runs?)\n");
        free(error);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    // Waits for the map, or for the program to end without one.
    double map_ms = -1;
    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (map_ms < 0 && !xcb_connection_has_error(connection)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                && !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
            free(event);
            if (mapped && map_ms < 0)
                map_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                             .count();
        }
        if (map_ms >= 0)
            break;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "%s ended without mapping a window\n", argv[2]);
            return 1;
        }
        poll(&watched, 1, 100);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    const long rss = resident_kb(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    if (map_ms < 0)
        return 1;
    std::printf("%.1f %ld\n", map_ms, rss);
    return 0;
}
