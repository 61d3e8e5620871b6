// SPDX-License-Identifier: MIT
#include "platform/xkb/xkbkeymap.h"

#include <QChar>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <memory>

namespace {

constexpr quint32 XK_F1 = 0xffbe;

// X key codes are bytes; an XKB keymap may name more.
xkb_keycode_t firstKeycode(xkb_keymap *keymap)
{
    // The lower bound of 8 keeps the loops below from visiting codes under 8, and the upper bound
    // of 255 keeps every code a caller casts to quint8 from wrapping.
    return std::max(xkb_keymap_min_keycode(keymap), 8u);
}
xkb_keycode_t lastKeycode(xkb_keymap *keymap)
{
    return std::min(xkb_keymap_max_keycode(keymap), 255u);
}

bool levelHas(xkb_keymap *keymap, xkb_keycode_t code, xkb_layout_index_t group,
              xkb_level_index_t level, quint32 keysym)
{
    const xkb_keysym_t *syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, group, level, &syms);
    // A negative count is clamped to 0, so such a level reads as empty and matches no keysym.
    return std::find(syms, syms + std::max(count, 0), keysym) != syms + std::max(count, 0);
}

// The fewest modifiers that select level: a level may be reached several ways (Shift or
// Caps Lock for a capital).
quint8 levelModifiers(xkb_keymap *keymap, xkb_keycode_t code, xkb_layout_index_t group,
                      xkb_level_index_t level)
{
    xkb_mod_mask_t masks[16];
    // At most 16 masks are taken, and count is the number actually written into masks.
    const size_t count =
        xkb_keymap_key_get_mods_for_level(keymap, code, group, level, masks, std::size(masks));
    std::optional<xkb_mod_mask_t> best;
    for (size_t i = 0; i < count; ++i) {
        // A level reached through Lock is reached through something else as well.
        if (masks[i] & 0x02)
            continue;
        // The mask with the fewest bits wins, and on a tie the earlier one stays: masks {0x02,
        // 0x01, 0x05} skip 0x02 (Lock), then 0x01 beats 0x05, giving Shift.
        if (!best || std::popcount(masks[i]) < std::popcount(*best))
            best = masks[i];
    }
    // When every mask holds Lock, the first is used as it is, Lock included. With no masks the
    // level needs nothing, which gives 0. Only the low eight bits, the real modifiers, are kept.
    return quint8(best.value_or(count > 0 ? masks[0] : 0) & 0xff);
}

struct StateFree
{
    // Lets a unique_ptr drop pressOf's xkb_state on every return path.
    void operator()(xkb_state *s) const { xkb_state_unref(s); }
};

} // namespace

quint32 keysymOfQtKey(Qt::Key key)
{
    const int k = int(key);
    // Latin-1 keys are their own keysyms; Qt names letters by their capitals, X by the
    // small letters that the unshifted key types.
    if (k >= 0x20 && k <= 0xff)
        return QChar(char16_t(k)).toLower().unicode();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35)
        return XK_F1 + quint32(k - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_End:
        return 0xff57;
    default:
        // Callers treat 0 as no key: typing() and keycodesOf() return nothing for it.
        return 0;
    }
}

XkbKeymap::XkbKeymap(xkb_keymap *keymap) : m_keymap(keymap) {}

XkbKeymap::~XkbKeymap()
{
    // The constructor accepts null, so there may be no reference to drop.
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
}

std::optional<XkbKeymap::Key> XkbKeymap::typing(quint32 keysym, quint32 group) const
{
    if (!m_keymap || keysym == 0)
        return std::nullopt;
    struct Found
    {
        xkb_keycode_t code;
        xkb_layout_index_t group;
        xkb_level_index_t level;
    };
    // In the active group first (wrapped on each key), then group by group from the first.
    const auto search = [&](bool active, xkb_layout_index_t wanted) -> std::optional<Found> {
        std::optional<Found> best;
        for (xkb_keycode_t code = firstKeycode(m_keymap); code <= lastKeycode(m_keymap); ++code) {
            const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(m_keymap, code);
            if (groups == 0 || (!active && wanted >= groups))
                continue;
            const xkb_layout_index_t g = active ? wanted % groups : wanted;
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, code, g);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                // Levels at or above the best already found cannot improve on it, so this key's
                // scan stops here.
                if (best && level >= best->level)
                    break;
                if (levelHas(m_keymap, code, g, level, keysym)) {
                    best = Found{code, g, level};
                    break;
                }
            }
        }
        return best;
    };
    std::optional<Found> found = search(true, group);
    // The fallback searches groups in order without wrapping. The first group that has the keysym
    // wins, even if a later group has it at a lower level.
    for (xkb_layout_index_t g = 0; !found && g < xkb_keymap_num_layouts(m_keymap); ++g)
        found = search(false, g);
    if (!found)
        return std::nullopt;
    return Key{quint8(found->code),
               levelModifiers(m_keymap, found->code, found->group, found->level)};
}

std::vector<quint8> XkbKeymap::keycodesOf(quint32 keysym) const
{
    std::vector<quint8> codes;
    if (!m_keymap || keysym == 0)
        return codes;
    for (xkb_keycode_t code = firstKeycode(m_keymap); code <= lastKeycode(m_keymap); ++code) {
        const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(m_keymap, code);
        for (xkb_layout_index_t g = 0; g < groups; ++g) {
            if (levelHas(m_keymap, code, g, 0, keysym)) {
                codes.push_back(quint8(code));
                break;
            }
        }
    }
    return codes;
}

XkbKeymap::Press XkbKeymap::pressOf(quint8 keycode) const
{
    // A fresh state per call starts with no modifiers held or locked, so nothing carries over from
    // one key to the next.
    const std::unique_ptr<xkb_state, StateFree> state(xkb_state_new(m_keymap));
    if (!state)
        return {};
    Press press;
    // Depressed modifiers are read while the key is down. A locking key shows its lock only after
    // it is released, so locked is read after the up event.
    xkb_state_update_key(state.get(), keycode, XKB_KEY_DOWN);
    const xkb_mod_mask_t down = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
    xkb_state_update_key(state.get(), keycode, XKB_KEY_UP);
    const xkb_mod_mask_t locked = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED);
    press.held = quint8(down & 0xff);
    press.locked = quint8(locked & 0xff);
    return press;
}

std::optional<quint8> XkbKeymap::firstLevelKeycode(quint32 keysym) const
{
    const std::vector<quint8> codes = keycodesOf(keysym);
    if (codes.empty())
        return std::nullopt;
    // keycodesOf scans upward, so this is the lowest key code with the keysym at level 0.
    return codes.front();
}

quint8 XkbKeymap::modifierMask(quint32 keysym) const
{
    if (!m_keymap)
        return 0;
    quint8 mask = 0;
    for (const quint8 code : keycodesOf(keysym)) {
        const Press press = pressOf(code);
        // ORed over every key, so a keysym on two keys that set different bits yields both, and a
        // locking key adds its lock bit.
        mask |= press.held | press.locked;
    }
    return mask;
}

std::vector<quint8> XkbKeymap::modifierKeys(quint8 mask) const
{
    std::vector<quint8> codes;
    if (!m_keymap || mask == 0)
        return codes;
    for (xkb_keycode_t code = firstKeycode(m_keymap); code <= lastKeycode(m_keymap); ++code) {
        // Builds a state for each of up to 248 key codes (8 to 255) per call.
        const Press press = pressOf(quint8(code));
        // A key that locks anything is left out, even if it also sets a bit of mask.
        if ((press.held & mask) && press.locked == 0)
            codes.push_back(quint8(code));
    }
    return codes;
}

std::optional<XkbKeymap::Modifiers> XkbKeymap::qtModifiers(Qt::KeyboardModifiers modifiers) const
{
    const struct
    {
        Qt::KeyboardModifier qt;
        quint32 keysym;
    } table[] = {{Qt::ControlModifier, Keysym::Control_L},
                 {Qt::ShiftModifier, Keysym::Shift_L},
                 {Qt::AltModifier, Keysym::Alt_L},
                 {Qt::MetaModifier, Keysym::Super_L}};
    Modifiers result;
    for (const auto &m : table) {
        if (!modifiers.testFlag(m.qt))
            continue;
        const std::optional<quint8> code = firstLevelKeycode(m.keysym);
        const quint8 bit = code ? pressOf(*code).held : 0;
        // One modifier with no key, or with a key that sets no bit, fails the whole set, so a
        // keystroke is never built with a named modifier missing.
        if (!code || bit == 0)
            return std::nullopt;
        result.keycodes.push_back(*code);
        result.mask |= bit;
    }
    return result;
}

std::optional<XkbKeymap::Keystroke> XkbKeymap::keystroke(QKeyCombination key, quint32 group) const
{
    const std::optional<Key> place = typing(keysymOfQtKey(key.key()), group);
    const std::optional<Modifiers> named = qtModifiers(key.keyboardModifiers());
    if (!place || !named)
        return std::nullopt;
    Keystroke stroke{place->keycode, named->mask, named->keycodes};
    // Adds each bit the level needs that the named modifiers lack, with the lowest-coded key that
    // holds it. A level reached with Shift (0x01) plus a named Control (0x04) gives 0x05, with
    // Control's key first and then Shift's.
    for (int bit = 0; bit < 8; ++bit) {
        const quint8 m = quint8(1u << bit);
        if (!(place->modifiers & m) || (stroke.modifiers & m))
            continue;
        const std::vector<quint8> codes = modifierKeys(m);
        // A needed bit that no non-locking key sets makes the keystroke impossible.
        if (codes.empty())
            return std::nullopt;
        stroke.modifierKeys.push_back(codes.front());
        stroke.modifiers |= m;
    }
    return stroke;
}

quint8 XkbKeymap::heldMask() const
{
    // Shift and Control are fixed bits. Alt, Super and AltGr are looked up because their bits
    // depend on the keymap, and their locked bits count too.
    return quint8(0x01 | 0x04) | modifierMask(Keysym::Alt_L) | modifierMask(Keysym::Super_L) |
           modifierMask(Keysym::ISO_Level3_Shift);
}
