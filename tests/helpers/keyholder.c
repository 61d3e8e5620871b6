/* SPDX-License-Identifier: MIT */
/* Holds one global key, as another program that took it first would.
 *
 *     keyholder KEYSYM MODIFIERS
 *
 * KEYSYM and MODIFIERS are numbers (0x6e and 0xc for Ctrl+Alt+N, say). Grabs the key on the
 * root window of $DISPLAY, prints "grabbed" and keeps it until it is killed. Exits 1 when
 * the grab fails. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const xcb_keysym_t keysym = (xcb_keysym_t)strtoul(argv[1], NULL, 0);
    const uint16_t modifiers = (uint16_t)strtoul(argv[2], NULL, 0);
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL)
        return 1;
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_grab_key_checked(c, 1, screen->root, modifiers, codes[0],
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error)
        return 1;
    printf("grabbed\n");
    fflush(stdout);
    for (;;) {
        xcb_generic_event_t *event = xcb_wait_for_event(c);
        if (!event)
            return 0;
        free(event);
    }
}
