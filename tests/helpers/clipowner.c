// SPDX-License-Identifier: MIT
/*
 * A clipboard owner that misbehaves on purpose, for the end-to-end tests of the clipboard
 * reader. It takes the CLIPBOARD selection, prints "owned" once it holds it, and then
 * serves requests in one of these ways until it is killed:
 *
 *   clipowner hang             never answers a request
 *   clipowner delay MS TEXT    answers every request MS milliseconds late (after losing
 *                              the clipboard too), printing "answered" after each
 *   clipowner incr FILE [N]    serves FILE's bytes as UTF8_STRING in increments (INCR)
 *                              of N bytes (default 65536)
 *   clipowner stall FILE N     as incr, but stops sending after N increments
 *   clipowner string TEXT      offers only STRING (TEXT's bytes, taken as Latin-1)
 *   clipowner notext           offers only a picture (image/png)
 *   clipowner endless N        sends 'x' in increments of N bytes for ever, never the end
 *   clipowner twotargets TEXT  answers every TARGETS request twice, then serves TEXT
 *   clipowner killer TEXT      closes the connection of the first requestor (its window's
 *                              id names it) instead of answering, printing "killed"; serves
 *                              TEXT to later requests
 */
#include <xcb/xcb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static xcb_connection_t *c;
static xcb_window_t window;
static xcb_atom_t clipboard, targets, utf8, incr, png;

static const char *mode;
static int delay_ms;
static char *data;
static size_t size;
static size_t chunk = 65536;
static long stall_after = -1;

/* The INCR transfer in progress: one at a time is enough for the tests. */
static xcb_window_t incr_requestor;
static xcb_atom_t incr_property;
static size_t incr_offset;
static long incr_sent;
static int incr_finished;

static xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static void read_file(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        perror(path);
        exit(2);
    }
    fseek(f, 0, SEEK_END);
    size = (size_t)ftell(f);
    fseek(f, 0, SEEK_SET);
    data = malloc(size ? size : 1);
    if (!data || fread(data, 1, size, f) != size) {
        fprintf(stderr, "cannot read %s\n", path);
        exit(2);
    }
    fclose(f);
}

static void sleep_ms(int ms)
{
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

static void notify(const xcb_selection_request_event_t *req, xcb_atom_t property)
{
    xcb_selection_notify_event_t ev;
    memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = req->time;
    ev.requestor = req->requestor;
    ev.selection = req->selection;
    ev.target = req->target;
    ev.property = property;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, (const char *)&ev);
    xcb_flush(c);
}

static int killed;

static void answer(const xcb_selection_request_event_t *req)
{
    xcb_atom_t property = req->property ? req->property : req->target;
    int is_string = strcmp(mode, "string") == 0;
    if (strcmp(mode, "killer") == 0 && !killed) {
        killed = 1;
        xcb_kill_client(c, req->requestor);
        xcb_flush(c);
        printf("killed\n");
        fflush(stdout);
        return;
    }
    int no_text = strcmp(mode, "notext") == 0;
    xcb_atom_t text_target = is_string ? XCB_ATOM_STRING : utf8;

    if (req->target == targets) {
        xcb_atom_t list[2] = {targets, no_text ? png : text_target};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                            2, list);
    } else if (no_text && req->target == png) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, png, 8, 4,
                            "\x89PNG");
    } else if (!no_text && req->target == text_target) {
        if (strcmp(mode, "incr") == 0 || strcmp(mode, "stall") == 0 ||
            strcmp(mode, "endless") == 0) {
            uint32_t announced = (uint32_t)size;
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1,
                                &announced);
            incr_requestor = req->requestor;
            incr_property = property;
            incr_offset = 0;
            incr_sent = 0;
            incr_finished = 0;
        } else {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, text_target, 8,
                                (uint32_t)size, data);
        }
    } else {
        property = XCB_NONE;
    }
    notify(req, property);
    if (req->target == targets && strcmp(mode, "twotargets") == 0)
        notify(req, property);
}

/* The requestor took the last increment: send the next one. */
static void next_increment(void)
{
    size_t n;
    if (incr_finished)
        return;
    if (stall_after >= 0 && incr_sent >= stall_after) {
        printf("stalled\n");
        fflush(stdout);
        return;
    }
    if (strcmp(mode, "endless") == 0) {
        /* The same piece again and again: the text never ends. */
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, incr_requestor, incr_property, utf8, 8,
                            (uint32_t)size, data);
        xcb_flush(c);
        if (++incr_sent % 1000 == 0) {
            printf("sent %ld increments\n", incr_sent);
            fflush(stdout);
        }
        return;
    }
    n = size - incr_offset < chunk ? size - incr_offset : chunk;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, incr_requestor, incr_property, utf8, 8,
                        (uint32_t)n, data + incr_offset);
    xcb_flush(c);
    incr_offset += n;
    ++incr_sent;
    if (n == 0) {
        incr_finished = 1;
        printf("sent %zu bytes in %ld increments\n", size, incr_sent - 1);
        fflush(stdout);
    }
}

int main(int argc, char **argv)
{
    int screen_number;
    xcb_screen_iterator_t it;
    xcb_generic_event_t *event;
    xcb_get_selection_owner_reply_t *owner;

    if (argc < 2) {
        fprintf(stderr, "usage: clipowner hang|delay MS TEXT|incr FILE [N]|stall FILE N|"
                        "string TEXT|notext|endless N|twotargets TEXT|killer TEXT\n");
        return 2;
    }
    mode = argv[1];
    if (strcmp(mode, "delay") == 0 && argc >= 4) {
        delay_ms = atoi(argv[2]);
        data = argv[3];
        size = strlen(data);
    } else if ((strcmp(mode, "incr") == 0 && argc >= 3) ||
               (strcmp(mode, "stall") == 0 && argc >= 4)) {
        read_file(argv[2]);
        if (strcmp(mode, "stall") == 0)
            stall_after = atol(argv[3]);
        else if (argc >= 4)
            chunk = (size_t)atol(argv[3]);
    } else if (strcmp(mode, "endless") == 0 && argc >= 3) {
        size = (size_t)atol(argv[2]);
        data = malloc(size ? size : 1);
        if (!data || size == 0) {
            fprintf(stderr, "clipowner: bad size\n");
            return 2;
        }
        memset(data, 'x', size);
    } else if ((strcmp(mode, "twotargets") == 0 || strcmp(mode, "killer") == 0) && argc >= 3) {
        data = argv[2];
        size = strlen(data);
    } else if (strcmp(mode, "string") == 0 && argc >= 3) {
        data = argv[2];
        size = strlen(data);
    } else if (strcmp(mode, "hang") != 0 && strcmp(mode, "notext") != 0) {
        fprintf(stderr, "clipowner: bad arguments\n");
        return 2;
    }

    c = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "clipowner: no display\n");
        return 1;
    }
    it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; screen_number > 0; --screen_number)
        xcb_screen_next(&it);
    clipboard = atom("CLIPBOARD");
    targets = atom("TARGETS");
    utf8 = atom("UTF8_STRING");
    incr = atom("INCR");
    png = atom("image/png");

    window = xcb_generate_id(c);
    xcb_create_window(c, 0, window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, NULL);
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), NULL);
    if (!owner || owner->owner != window) {
        fprintf(stderr, "clipowner: could not take the clipboard\n");
        return 1;
    }
    free(owner);
    printf("owned\n");
    fflush(stdout);

    while ((event = xcb_wait_for_event(c))) {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const xcb_selection_request_event_t *req = (xcb_selection_request_event_t *)event;
            if (strcmp(mode, "hang") == 0)
                break;
            if (delay_ms > 0)
                sleep_ms(delay_ms);
            answer(req);
            if (delay_ms > 0) {
                printf("answered\n");
                fflush(stdout);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const xcb_property_notify_event_t *ev = (xcb_property_notify_event_t *)event;
            if (ev->window == incr_requestor && ev->atom == incr_property &&
                ev->state == XCB_PROPERTY_DELETE)
                next_increment();
            break;
        }
        case XCB_SELECTION_CLEAR:
            printf("lost\n");
            fflush(stdout);
            break;
        default:
            break;
        }
        free(event);
    }
    return 0;
}
