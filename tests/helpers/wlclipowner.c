// SPDX-License-Identifier: MIT
/*
 * A Wayland clipboard owner that misbehaves on purpose, for the tests of the data-control
 * clipboard reader. It puts a selection offering text/plain;charset=utf-8 through the
 * compositor's wlr data-control protocol, prints "owned" once the compositor has it, and
 * then answers each request for the text in one of these ways until it is killed:
 *
 *   wlclipowner never        keeps the pipe open and never writes ("asked" on each request)
 *   wlclipowner endless      writes 'x' for ever, never the end
 *   wlclipowner die N        writes N bytes of 'y' and then ends at once, pipe open
 *   wlclipowner serve TEXT   serves TEXT as it should (the benchmark's owner); prints
 *                            "setting MICROSECONDS" (the wall clock) just before it puts
 *                            the selection, and ends once another selection replaced it
 */
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

static struct wl_seat *seat;
static struct zwlr_data_control_manager_v1 *manager;
static const char *mode;
static long dieAfter;
static const char *served;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1);
}

static void globalRemove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

static void sendText(void *data, struct zwlr_data_control_source_v1 *source, const char *type,
                     int32_t fd)
{
    (void)data;
    (void)source;
    (void)type;
    printf("asked\n");
    fflush(stdout);
    if (strcmp(mode, "never") == 0)
        return; /* the pipe stays open, and nothing comes */
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (strcmp(mode, "serve") == 0) {
        size_t done = 0, size = strlen(served);
        while (done < size) {
            const ssize_t n = write(fd, served + done, size - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        close(fd);
        return;
    }
    char part[65536];
    if (strcmp(mode, "endless") == 0) {
        memset(part, 'x', sizeof part);
        /* Until the reader closes its end: the write fails, or SIGPIPE ends this. */
        while (write(fd, part, sizeof part) > 0) {
        }
        close(fd);
        return;
    }
    memset(part, 'y', sizeof part);
    long left = dieAfter;
    while (left > 0) {
        const ssize_t n = write(fd, part, left < (long)sizeof part ? (size_t)left : sizeof part);
        if (n <= 0)
            break;
        left -= n;
    }
    _exit(0);
}

static void cancelled(void *data, struct zwlr_data_control_source_v1 *source)
{
    (void)data;
    (void)source;
    exit(0);
}

static const struct zwlr_data_control_source_v1_listener sourceListener = {sendText, cancelled};

int main(int argc, char **argv)
{
    if (argc < 2 || (strcmp(argv[1], "never") != 0 && strcmp(argv[1], "endless") != 0 &&
                     !(strcmp(argv[1], "die") == 0 && argc == 3) &&
                     !(strcmp(argv[1], "serve") == 0 && argc == 3))) {
        fprintf(stderr, "usage: wlclipowner never | endless | die BYTES | serve TEXT\n");
        return 2;
    }
    mode = argv[1];
    if (strcmp(mode, "die") == 0)
        dieAfter = atol(argv[2]);
    if (strcmp(mode, "serve") == 0)
        served = argv[2];
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlclipowner: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        fprintf(stderr, "wlclipowner: no seat or no wlr data-control\n");
        return 1;
    }
    struct zwlr_data_control_device_v1 *device =
        zwlr_data_control_manager_v1_get_data_device(manager, seat);
    struct zwlr_data_control_source_v1 *source =
        zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, NULL);
    zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
    if (served) {
        struct timeval now;
        gettimeofday(&now, NULL);
        printf("setting %lld\n", (long long)now.tv_sec * 1000000 + now.tv_usec);
        fflush(stdout);
    }
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    printf("owned\n");
    fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
