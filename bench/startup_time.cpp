// Time from starting a program to its main window being mapped, on the X
// display in DISPLAY (with or without a window manager). Prints each
// program's median over the runs; with two programs, each run starts one and
// then the other (which goes first alternates), and the ratio printed is the
// median of the runs' own ratios, with its spread:
//   startup_time [--runs=N] PROGRAM [OTHER_PROGRAM]
#include "bench/paired_rounds.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts `program`, waits for the first top-level window to be mapped, and
// returns the milliseconds in between; -1 when none shows within 30 s.
double TimeToMap(xcb_connection_t* c, xcb_window_t root, const char* program)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (Clock::now() - start < std::chrono::seconds(30)) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{0, 100000};
            select(fd + 1, &read, nullptr, nullptr, &wait);
            continue;
        }
        const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY
                            && !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect
                            && reinterpret_cast<xcb_map_notify_event_t*>(e)->event == root;
        std::free(e);
        if (mapped) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_flush(c);
    // Drop what the closing window sent.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    return ms;
}


} // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    std::vector<const char*> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        else programs.push_back(argv[i]);
    }
    if (programs.empty() || programs.size() > 2) {
        std::fprintf(stderr, "usage: startup_time [--runs=N] PROGRAM [OTHER_PROGRAM]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_time: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    for (const char* program : programs) TimeToMap(c, root, program); // warms the file cache
    std::vector<std::vector<double>> times(programs.size());
    for (int r = 0; r < runs; ++r)
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::size_t p = (k + static_cast<std::size_t>(r)) % programs.size();
            const double ms = TimeToMap(c, root, programs[p]);
            if (ms < 0) {
                std::fprintf(stderr, "startup_time: %s showed no window\n", programs[p]);
                return 1;
            }
            times[p].push_back(ms);
        }
    for (std::size_t p = 0; p < programs.size(); ++p) {
        const bench::Spread s = bench::SpreadOf(times[p]);
        std::printf("%s: median %.1f ms to a mapped window (%d runs, min %.1f, max %.1f)\n", programs[p], s.median,
                    runs, s.low, s.high);
    }
    if (programs.size() == 2) bench::PrintRatio(stdout, "ratio", bench::Ratios(times[0], times[1]));
    xcb_disconnect(c);
    return 0;
}
