// SPDX-License-Identifier: MIT
// What the keyboard works out again each time the X server announces a new keyboard: the
// keys that hold a modifier, the modifiers of Num Lock, Scroll Lock, Mode_switch and the
// fifth level, and the key codes of the three fill keys with their modifiers. The server
// announces one each time the keys come from another device than before (the user's
// keyboard after Quillet typed through XTEST), so this runs on the GUI thread after most
// pastes. The keymap is built once from layout names, as setxkbmap would make it; reading
// it from the server is a round trip apart from this.

#include "platform/xkb/xkbkeymap.h"

#include <benchmark/benchmark.h>

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

std::unique_ptr<XkbKeymap> keymapOf(const char *layout, const char *variant)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return std::make_unique<XkbKeymap>(keymap);
}

void tables(benchmark::State &state, const char *layout, const char *variant)
{
    const auto keymap = keymapOf(layout, variant);
    if (!keymap->keymap()) {
        state.SkipWithError("no keymap for the layout");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(keymap->modifierKeys(keymap->heldMask()));
        quint8 ignored = 0;
        for (const quint32 keysym : {Keysym::Num_Lock, Keysym::Scroll_Lock, Keysym::Mode_switch,
                                     Keysym::ISO_Level5_Shift, Keysym::ISO_Level5_Lock})
            ignored |= keymap->modifierMask(keysym);
        benchmark::DoNotOptimize(ignored);
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_B, Qt::Key_R})
            benchmark::DoNotOptimize(keymap->keycodesOf(keysymOfQtKey(key)));
        benchmark::DoNotOptimize(keymap->qtModifiers(Qt::ControlModifier | Qt::AltModifier));
    }
}

// A paste: the key of V and of Tab in the group in force.
void typing(benchmark::State &state, const char *layout, const char *variant, quint32 group)
{
    const auto keymap = keymapOf(layout, variant);
    for (auto _ : state) {
        benchmark::DoNotOptimize(keymap->typing(keysymOfQtKey(Qt::Key_V), group));
        benchmark::DoNotOptimize(keymap->typing(keysymOfQtKey(Qt::Key_Tab), group));
    }
}

} // namespace

BENCHMARK_CAPTURE(tables, us, "us", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tables, us_ru, "us,ru", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typing, us, "us", "", 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typing, us_ru_russian, "us,ru", "", 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
