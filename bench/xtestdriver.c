/* SPDX-License-Identifier: MIT */
/* Sends clicks and keystrokes through XTEST on commands read from stdin, one per line, so
 * that a benchmark's spans do not include starting a program (xdotool) for each input:
 *
 *     click            button 1 pressed and released where the pointer is
 *     key SYM [SYM...] the keysyms (numbers: 0xffe3 0x76 for Ctrl+V) pressed in order and
 *                      released in reverse
 *
 * For each command it prints the wall-clock time (seconds, as Python's time.time()) taken
 * just before the first input was sent, then sends it. Exits at the end of stdin, 1 when
 * the display or XTEST is missing, 2 on a command it does not know. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void)
{
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_test_get_version_reply_t *version =
        xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), NULL);
    if (!version)
        return 1;
    free(version);
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        xcb_keycode_t codes[8];
        int count = 0;
        const int click = strncmp(line, "click", 5) == 0;
        if (!click) {
            if (strncmp(line, "key ", 4) != 0)
                return 2;
            char *rest = line + 4;
            for (char *word = strtok(rest, " \n"); word && count < 8; word = strtok(NULL, " \n")) {
                xcb_keycode_t *found =
                    xcb_key_symbols_get_keycode(symbols, (xcb_keysym_t)strtoul(word, NULL, 0));
                if (!found || found[0] == XCB_NO_SYMBOL)
                    return 2;
                codes[count++] = found[0];
                free(found);
            }
        }
        printf("%.6f\n", now());
        fflush(stdout);
        if (click) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (int i = 0; i < count; ++i)
            xcb_test_fake_input(c, XCB_KEY_PRESS, codes[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (int i = count - 1; i >= 0; --i)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, codes[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
