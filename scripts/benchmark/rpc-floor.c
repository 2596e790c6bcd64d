/* The floor of the connector's start: a stdio JSON-RPC server that answers initialize and tools/list. */
#include <stdio.h>
#include <string.h>

/* The id's text as sent (a number or a string), copied into `out`. */
static int idOf(const char* line, char* out, size_t size) {
    const char* at = strstr(line, "\"id\":");
    if (!at)
        return 0;
    at += 5;
    size_t n = strcspn(at, ",}");
    if (n == 0 || n >= size)
        return 0;
    memcpy(out, at, n);
    out[n] = '\0';
    return 1;
}

int main(void) {
    static char line[1 << 17];
    char id[64];
    while (fgets(line, sizeof line, stdin)) {
        if (!idOf(line, id, sizeof id))
            continue; /* a notification */
        if (strstr(line, "\"method\":\"initialize\""))
            printf("{\"jsonrpc\":\"2.0\",\"id\":%s,\"result\":{\"protocolVersion\":\"2025-06-18\","
                   "\"capabilities\":{\"tools\":{}},\"serverInfo\":{\"name\":\"floor\",\"version\":\"1\"}}}\n",
                   id);
        else if (strstr(line, "\"method\":\"tools/list\""))
            printf("{\"jsonrpc\":\"2.0\",\"id\":%s,\"result\":{\"tools\":[{\"name\":\"status\","
                   "\"description\":\"Status.\",\"inputSchema\":{\"type\":\"object\",\"properties\":{}}}]}}\n",
                   id);
        else
            printf("{\"jsonrpc\":\"2.0\",\"id\":%s,\"error\":{\"code\":-32601,\"message\":\"no\"}}\n", id);
        fflush(stdout);
    }
    return 0;
}
