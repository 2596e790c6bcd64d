/* The floor of one bridge request: a Unix-socket server that answers each connection's first line with
 * that line and closes. Usage: echo-floor PATH; ends on SIGTERM. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 || strlen(argv[1]) >= sizeof(((struct sockaddr_un*)0)->sun_path)) {
        fprintf(stderr, "usage: echo-floor PATH\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    strcpy(address.sun_path, argv[1]);
    unlink(argv[1]);
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        perror("echo-floor");
        return 1;
    }
    static char buffer[16384];
    for (;;) {
        int peer = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        size_t have = 0;
        for (;;) {
            ssize_t n = read(peer, buffer + have, sizeof buffer - have);
            if (n <= 0)
                break;
            have += (size_t)n;
            if (memchr(buffer, '\n', have) || have == sizeof buffer)
                break;
        }
        if (have)
            send(peer, buffer, have, MSG_NOSIGNAL);
        close(peer);
    }
}
