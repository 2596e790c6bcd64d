/* The measuring side of the benchmark, kept in C so that its own cost is small against what it measures.
 *   bench-driver spawn ROUNDS PROGRAM [ARGS...] -- PROGRAM [ARGS...]
 *     starts each program in turn, sends initialize and tools/list on its standard input and prints
 *     "a|b MICROSECONDS PEAK_RSS_KB": the time from the start to the tools/list reply, and the program's
 *     own peak resident set (its VmHWM as it ends, read while it is held at its exit).
 *   bench-driver ask PATH_A PATH_B LINE ROUNDS SECONDS [PAUSE_MS]
 *     alternates one-shot requests (connect, LINE, read to the end) on two Unix sockets and prints
 *     "a|b MICROSECONDS" until ROUNDS pairs or SECONDS have passed, pausing PAUSE_MS after each pair.
 *   bench-driver crowd PATH_A PATH_B LINE SECONDS SILENT DRIPPING
 *     the same for SECONDS, while a child of ours keeps SILENT peers that never write and DRIPPING peers
 *     that write one byte every 100 ms connected to PATH_A, each connecting again at once when it is
 *     closed (so every few seconds they all come back at once, when the server drops them). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static const char* requests =
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-06-18\","
    "\"capabilities\":{},\"clientInfo\":{\"name\":\"bench\",\"version\":\"1\"}}}\n"
    "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
    "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\"}\n";

/* VmHWM of a living process in kB, or -1. */
static long peakKb(pid_t pid) {
    char path[64], text[4096];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    const char* at = strstr(text, "VmHWM:");
    return at ? atol(at + 6) : -1;
}

/* Reaps a program on its way out (`traced`: attached to stop at its exit) and returns its peak, read at
 * that stop before its memory goes; without the stop, the peak `sofar` stands. The rusage of wait4 cannot
 * tell it: a child started with posix_spawn shares our memory until exec and keeps our own peak as its
 * ru_maxrss. */
static long reap(pid_t pid, int traced, long sofar) {
    long kb = sofar;
    int status;
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        const int event = status >> 16;
        if (traced && event == PTRACE_EVENT_EXIT) {
            const long atExit = peakKb(pid);
            if (atExit > kb)
                kb = atExit;
            ptrace(PTRACE_DETACH, pid, 0, 0);
        } else {
            /* Any other stop: let it go on, with the signal it stopped for. */
            ptrace(PTRACE_CONT, pid, 0, (void*)(long)(event ? 0 : WSTOPSIG(status)));
        }
    }
    return kb;
}

/* One start of `argv`: microseconds to the tools/list reply, or -1; the peak RSS in `kb`. */
static double spawnOnce(char** argv, long* kb) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC))
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const double start = now();
    int failed = posix_spawn(&pid, argv[0], &actions, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (failed) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    double elapsed = -1;
    if (write(in[1], requests, strlen(requests)) == (ssize_t)strlen(requests)) {
        static char buffer[1 << 16];
        size_t have = 0;
        const double end = start + 5;
        while (have < sizeof buffer - 1) {
            struct pollfd ready = {out[0], POLLIN, 0};
            int left = (int)((end - now()) * 1000);
            if (left <= 0 || poll(&ready, 1, left) <= 0)
                break;
            ssize_t n = read(out[0], buffer + have, sizeof buffer - 1 - have);
            if (n <= 0)
                break;
            have += (size_t)n;
            buffer[have] = '\0';
            char* second = strstr(buffer, "\"id\":2");
            if (second && strchr(second, '\n')) {
                elapsed = (now() - start) * 1e6;
                break;
            }
        }
    }
    /* Attached only now, so that tracing costs the timed part nothing; the program waits for more input. */
    const long sofar = peakKb(pid);
    const int traced = ptrace(PTRACE_SEIZE, pid, 0, PTRACE_O_TRACEEXIT) == 0;
    close(in[1]);
    close(out[0]);
    *kb = reap(pid, traced, sofar);
    return elapsed;
}

static int spawnMode(int argc, char** argv) {
    if (argc < 5)
        return 2;
    int rounds = atoi(argv[2]);
    char** a = argv + 3;
    char** b = NULL;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            b = argv + i + 1;
        }
    if (!b || !*b)
        return 2;
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            /* Alternate the order so that neither side always runs on a warm cache. */
            int first = (r + k) % 2;
            long kb = 0;
            double us = spawnOnce(first ? b : a, &kb);
            printf("%s %.1f %ld\n", first ? "b" : "a", us, kb);
        }
    return 0;
}

/* One request: microseconds to the end of the reply, or -1. */
static double askOnce(const char* path, const char* line) {
    const double start = now();
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    struct timeval bound = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    double elapsed = -1;
    if (connect(fd, (struct sockaddr*)&address, sizeof address) == 0 &&
        send(fd, line, strlen(line), MSG_NOSIGNAL) == (ssize_t)strlen(line)) {
        char buffer[65536];
        size_t total = 0;
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            total += (size_t)n;
        if (n == 0 && total > 0)
            elapsed = (now() - start) * 1e6;
    }
    close(fd);
    return elapsed;
}

static int askMode(int argc, char** argv) {
    if (argc != 7 && argc != 8)
        return 2;
    const long pause = argc == 8 ? atol(argv[7]) : 0;
    char* line = malloc(strlen(argv[4]) + 2);
    sprintf(line, "%s\n", argv[4]);
    long rounds = atol(argv[5]);
    const double end = now() + atof(argv[6]);
    for (long r = 0; r < rounds && now() < end; ++r) {
        for (int k = 0; k < 2; ++k) {
            int first = (int)((r + k) % 2);
            printf("%s %.1f\n", first ? "b" : "a", askOnce(first ? argv[3] : argv[2], line));
        }
        if (pause > 0) {
            struct timespec t = {pause / 1000, pause % 1000 * 1000000};
            nanosleep(&t, NULL);
        }
    }
    free(line);
    return 0;
}

/* Connects `fd` without waiting; a full backlog leaves it to try again. */
static int reconnect(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/* The crowd: runs until killed. */
static void crowd(const char* path, int silent, int dripping) {
    const int count = silent + dripping;
    int* fds = calloc((size_t)count, sizeof *fds);
    struct pollfd* ready = calloc((size_t)count, sizeof *ready);
    for (int i = 0; i < count; ++i)
        fds[i] = -1;
    double drip = now();
    for (;;) {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            if (fds[i] < 0)
                fds[i] = reconnect(path);
            if (fds[i] >= 0)
                ready[n++] = (struct pollfd){fds[i], POLLIN, 0};
        }
        poll(ready, (nfds_t)n, 5);
        for (int i = 0, k = 0; i < count; ++i) {
            if (fds[i] < 0)
                continue;
            if (ready[k++].revents) {
                char buffer[256];
                if (read(fds[i], buffer, sizeof buffer) <= 0) {
                    close(fds[i]);
                    fds[i] = -1;
                }
            }
        }
        if (now() - drip >= 0.1) {
            drip = now();
            for (int i = silent; i < count; ++i)
                if (fds[i] >= 0)
                    send(fds[i], "{", 1, MSG_NOSIGNAL);
        }
    }
}

static int crowdMode(int argc, char** argv) {
    if (argc != 8)
        return 2;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const pid_t child = fork();
    if (child == 0) {
        crowd(argv[2], atoi(argv[6]), atoi(argv[7]));
        _exit(0);
    }
    /* Let the crowd reach the server first. */
    usleep(1000000);
    char* ask[] = {argv[0], argv[1], argv[2], argv[3], argv[4], "1000000000", argv[5], NULL};
    const int status = askMode(7, ask);
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    return status;
}

int main(int argc, char** argv) {
    int status = 2;
    if (argc > 1 && strcmp(argv[1], "spawn") == 0)
        status = spawnMode(argc, argv);
    else if (argc > 1 && strcmp(argv[1], "ask") == 0)
        status = askMode(argc, argv);
    else if (argc > 1 && strcmp(argv[1], "crowd") == 0)
        status = crowdMode(argc, argv);
    if (status == 2)
        fprintf(stderr,
                "usage: bench-driver spawn ROUNDS A... -- B... | ask PATH_A PATH_B LINE ROUNDS SECONDS |"
                " crowd PATH_A PATH_B LINE SECONDS SILENT DRIPPING\n");
    return status;
}
