// SPDX-License-Identifier: MIT
#include "platform/xkb/xkbkeymap.h"

#include <QTest>

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <vector>

// Registers std::vector<quint8> with Qt's meta-type system so that QTest data columns and QFETCH
// can carry lists of key codes, as grabbedKeycodes_data and keystroke_data do.
Q_DECLARE_METATYPE(std::vector<quint8>)

namespace {

// Key codes of the evdev rules (the physical keys of a US keyboard).
constexpr quint8 KeyTab = 23, KeyQ = 24, KeyA = 38, KeyY = 29, KeyZ = 52, KeyV = 55, KeyN = 57,
                 KeyL = 46, KeyPeriod = 60, Key1 = 10, KeyCtrl = 37, KeyShift = 50, KeyAlt = 64,
                 KeySuper = 133, KeyCaps = 66, KeyNumLock = 77, KeyAltGr = 108,
                 KeyLevel3 = 92; // <LVL3>: the lowest key code that sets AltGr's modifier
// The X11 core modifier bits: Shift is bit 0, Control bit 2, and Mod1 to Mod5 are bits 3 to 7;
// Lock, bit 1, has no constant here.
constexpr quint8 Shift = 0x01, Control = 0x04, Mod1 = 0x08, Mod2 = 0x10, Mod3 = 0x20, Mod4 = 0x40,
                 Mod5 = 0x80;

// A keymap compiled from layout names, as setxkbmap would make it on a server.
std::unique_ptr<XkbKeymap> keymapOf(const QByteArray &layout, const QByteArray &variant = {},
                                    const QByteArray &options = {})
{
    // The context is made without the environment's default rule names, so only the names passed
    // below decide the keymap, whatever the machine running the test has set.
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    // Layouts and variants are comma-separated lists that pair up group by group: "us,us" with
    // ",dvorak" makes group 0 plain us and group 1 us Dvorak.
    const xkb_rule_names names{"evdev", "pc105", layout.constData(), variant.constData(),
                               options.constData()};
    // A compile that fails yields null, and XkbKeymap is then built on null; the typing and
    // keystroke tests catch that with QVERIFY(keymap->keymap()) before asking anything.
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The keymap keeps its own reference to the context, so the test's reference can be dropped at
    // once.
    xkb_context_unref(context);
    return std::make_unique<XkbKeymap>(keymap);
}

} // namespace

// Checks how XkbKeymap turns keysyms and Qt key combinations into key codes and modifier masks for
// keymaps compiled from real layout names, and what it answers with no keymap at all.
class TestXkbKeymap : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void grabbedKeycodes_data();
    void grabbedKeycodes();
    void modifierMask_data();
    void modifierMask();
    void modifierKeys();
    void qtModifiers();
    void keystroke_data();
    void keystroke();
    void noKeymap();
};

// Each row asks which key and modifier mask type a keysym while the given zero-based group is
// active; a keycode of -1 means typing must return an empty optional.
void TestXkbKeymap::typing_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<quint32>("keysym");
    QTest::addColumn<quint32>("group");
    QTest::addColumn<int>("keycode"); // -1: no key types it
    QTest::addColumn<int>("modifiers");

    QTest::newRow("us v") << QByteArray("us") << QByteArray() << 0x76u << 0u << int(KeyV) << 0;
    QTest::newRow("us capital A needs Shift")
        << QByteArray("us") << QByteArray() << 0x41u << 0u << int(KeyA) << int(Shift);
    QTest::newRow("Dvorak v on the period key")
        << QByteArray("us") << QByteArray("dvorak") << 0x76u << 0u << int(KeyPeriod) << 0;
    QTest::newRow("de z where us has y")
        << QByteArray("de") << QByteArray() << 0x7au << 0u << int(KeyY) << 0;
    QTest::newRow("de @ on AltGr+Q")
        << QByteArray("de") << QByteArray() << 0x40u << 0u << int(KeyQ) << int(Mod5);
    QTest::newRow("fr a where us has q")
        << QByteArray("fr") << QByteArray() << 0x61u << 0u << int(KeyQ) << 0;
    QTest::newRow("fr 1 is shifted")
        << QByteArray("fr") << QByteArray() << 0x31u << 0u << int(Key1) << int(Shift);
    // With the Russian group active, v is not on any Russian key, so the row expects the V key of
    // the us group with no modifiers; the next row shows that a letter the active group has wins
    // on the same key.
    QTest::newRow("us,ru Russian chosen: v of the first group")
        << QByteArray("us,ru") << QByteArray() << 0x76u << 1u << int(KeyV) << 0;
    QTest::newRow("us,ru Russian chosen: its own letter")
        << QByteArray("us,ru") << QByteArray() << 0x6cdu /* Cyrillic_em */ << 1u << int(KeyV) << 0;
    // Here the active group 0 is Russian and v is found only in group 1, again with mask 0.
    QTest::newRow("ru,us: v of the second group")
        << QByteArray("ru,us") << QByteArray() << 0x76u << 0u << int(KeyV) << 0;
    // Both groups type v, so the active group decides: group 1 gives Dvorak's period key, while
    // group 0 in the next row gives the V key.
    QTest::newRow("us,us(dvorak) second group chosen: its v")
        << QByteArray("us,us") << QByteArray(",dvorak") << 0x76u << 1u << int(KeyPeriod) << 0;
    QTest::newRow("us,us(dvorak) first group chosen: its v")
        << QByteArray("us,us") << QByteArray(",dvorak") << 0x76u << 0u << int(KeyV) << 0;
    // The Tab key defines a single group, so group 1 reaches it by wrapping rather than through
    // the Russian layout.
    QTest::newRow("us,ru Russian chosen: Tab wraps to its one group")
        << QByteArray("us,ru") << QByteArray() << 0xff09u << 1u << int(KeyTab) << 0;
    // A one-group keymap asked for group 3 wraps back to group 0 and gives the ordinary v key.
    QTest::newRow("group past the last wraps")
        << QByteArray("us") << QByteArray() << 0x76u << 3u << int(KeyV) << 0;
    QTest::newRow("us has no euro sign")
        << QByteArray("us") << QByteArray() << 0x20acu << 0u << -1 << 0;
    // Keysym 0 is NoSymbol; no key types it.
    QTest::newRow("keysym 0") << QByteArray("us") << QByteArray() << 0u << 0u << -1 << 0;
}

void TestXkbKeymap::typing()
{
    QFETCH(QByteArray, layout);
    QFETCH(QByteArray, variant);
    QFETCH(quint32, keysym);
    QFETCH(quint32, group);
    QFETCH(int, keycode);
    QFETCH(int, modifiers);
    const auto keymap = keymapOf(layout, variant);
    QVERIFY(keymap->keymap());
    // An empty optional is the only answer for a keysym nothing types, so the -1 rows stop after
    // checking it.
    const std::optional<XkbKeymap::Key> key = keymap->typing(keysym, group);
    if (keycode < 0) {
        QVERIFY(!key);
        return;
    }
    QVERIFY(key);
    QCOMPARE(int(key->keycode), keycode);
    QCOMPARE(int(key->modifiers), modifiers);
}

// Each row lists every key code whose unshifted level types the keysym in any group, the keys a
// grab without modifiers has to cover; QCOMPARE checks the vector in order, so the two-key row
// gives 46 before 57.
void TestXkbKeymap::grabbedKeycodes_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<quint32>("keysym");
    QTest::addColumn<std::vector<quint8>>("keycodes");

    QTest::newRow("us n") << QByteArray("us") << QByteArray() << 0x6eu << std::vector<quint8>{KeyN};
    QTest::newRow("Dvorak n on the L key")
        << QByteArray("us") << QByteArray("dvorak") << 0x6eu << std::vector<quint8>{KeyL};
    QTest::newRow("us,ru: n of the first group")
        << QByteArray("us,ru") << QByteArray() << 0x6eu << std::vector<quint8>{KeyN};
    QTest::newRow("us,us(dvorak): both keys")
        << QByteArray("us,us") << QByteArray(",dvorak") << 0x6eu << std::vector<quint8>{KeyL, KeyN};
    // Capital N is the second level: a key grabbed without Shift never types it.
    QTest::newRow("us capital N") << QByteArray("us") << QByteArray() << 0x4eu
                                  << std::vector<quint8>{};
    // Key code 25 has no named constant; it is the key the row name calls W.
    QTest::newRow("fr z on the W key")
        << QByteArray("fr") << QByteArray() << 0x7au << std::vector<quint8>{25};
}

void TestXkbKeymap::grabbedKeycodes()
{
    QFETCH(QByteArray, layout);
    QFETCH(QByteArray, variant);
    QFETCH(quint32, keysym);
    QFETCH(std::vector<quint8>, keycodes);
    QCOMPARE(keymapOf(layout, variant)->keycodesOf(keysym), keycodes);
}

// Each row gives the modifier bits the keymap binds to a keysym, or 0 when the keysym sets none;
// the options column goes into the rule names, so "lv5:ralt_switch" adds a level-5 shift on Mod3.
void TestXkbKeymap::modifierMask_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<quint32>("keysym");
    QTest::addColumn<int>("mask");

    QTest::newRow("Alt") << QByteArray("us") << QByteArray() << Keysym::Alt_L << int(Mod1);
    QTest::newRow("Super") << QByteArray("us") << QByteArray() << Keysym::Super_L << int(Mod4);
    QTest::newRow("Num Lock") << QByteArray("us") << QByteArray() << Keysym::Num_Lock << int(Mod2);
    QTest::newRow("AltGr of de") << QByteArray("de") << QByteArray() << Keysym::ISO_Level3_Shift
                                 << int(Mod5);
    QTest::newRow("fifth level on the right Alt")
        << QByteArray("us") << QByteArray("lv5:ralt_switch") << Keysym::ISO_Level5_Shift
        << int(Mod3);
    QTest::newRow("Scroll Lock is no modifier")
        << QByteArray("us") << QByteArray() << Keysym::Scroll_Lock << 0;
    QTest::newRow("a letter is none") << QByteArray("us") << QByteArray() << 0x6eu << 0;
}

void TestXkbKeymap::modifierMask()
{
    QFETCH(QByteArray, layout);
    QFETCH(QByteArray, options);
    QFETCH(quint32, keysym);
    QFETCH(int, mask);
    QCOMPARE(int(keymapOf(layout, {}, options)->modifierMask(keysym)), mask);
}

// modifierKeys(mask) lists the key codes that set bits of mask; every check counts a code, so a
// key listed twice fails just as a missing one does.
void TestXkbKeymap::modifierKeys()
{
    const auto us = keymapOf("us");
    const std::vector<quint8> held = us->modifierKeys(us->heldMask());
    for (const quint8 code : {KeyCtrl, KeyShift, KeyAlt, KeySuper})
        QVERIFY2(std::count(held.begin(), held.end(), code) == 1,
                 qPrintable(QString::number(code)));
    // The locks are not held to change a keystroke, and a letter is no modifier.
    for (const quint8 code : {KeyCaps, KeyNumLock, KeyN})
        QVERIFY2(std::count(held.begin(), held.end(), code) == 0,
                 qPrintable(QString::number(code)));
    // On de, the AltGr key (108) sets Mod5 for level 3, and heldMask takes it in.
    const auto de = keymapOf("de");
    const std::vector<quint8> deHeld = de->modifierKeys(de->heldMask());
    QVERIFY(std::count(deHeld.begin(), deHeld.end(), KeyAltGr) == 1);
    // Plain us binds no key to Mod3; the level-5 shift only comes with an option, as in
    // modifierMask_data.
    QVERIFY(us->modifierKeys(Mod3).empty());
    // Caps Lock as Shift Lock sets Shift while it is down, and locks it: the lock stays
    // once it is let go, so waiting for it to be let go is no use.
    const auto shiftLock = keymapOf("us", {}, "caps:shiftlock");
    // Caps Lock is left out although it sets Shift, while the Shift key itself is still listed
    // exactly once.
    const std::vector<quint8> shiftLockHeld = shiftLock->modifierKeys(shiftLock->heldMask());
    QVERIFY(std::count(shiftLockHeld.begin(), shiftLockHeld.end(), KeyCaps) == 0);
    QVERIFY(std::count(shiftLockHeld.begin(), shiftLockHeld.end(), KeyShift) == 1);
}

// qtModifiers maps Qt modifiers to X bits and the keys to hold: Control to the Control bit, Alt to
// Mod1, Meta to Mod4 and Shift to Shift.
void TestXkbKeymap::qtModifiers()
{
    const auto us = keymapOf("us");
    const std::optional<XkbKeymap::Modifiers> ctrlAlt =
        us->qtModifiers(Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(ctrlAlt);
    QCOMPARE(int(ctrlAlt->mask), Control | Mod1);
    // The key list is compared in order: Control's key 37 before Alt's 64.
    QCOMPARE(ctrlAlt->keycodes, (std::vector<quint8>{KeyCtrl, KeyAlt}));
    // No Qt modifiers still gives an engaged optional, with mask 0 and no keys; only a missing
    // keymap gives none, as noKeymap checks.
    const std::optional<XkbKeymap::Modifiers> none = us->qtModifiers({});
    QVERIFY(none);
    QCOMPARE(int(none->mask), 0);
    QVERIFY(none->keycodes.empty());
    const std::optional<XkbKeymap::Modifiers> meta =
        us->qtModifiers(Qt::MetaModifier | Qt::ShiftModifier);
    QVERIFY(meta);
    QCOMPARE(int(meta->mask), Shift | Mod4);
}

void TestXkbKeymap::keystroke_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<quint32>("group");
    QTest::addColumn<int>("keycode"); // -1: it cannot be sent
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<std::vector<quint8>>("modifierKeys");

    // Keeps each row on one line; its arguments follow the column order, and keys is the list of
    // keys to hold, compared in order.
    const auto row = [](const char *name, const char *layout, QKeyCombination key, quint32 group,
                        int keycode, int modifiers, std::vector<quint8> keys) {
        QTest::newRow(name) << QByteArray(layout) << key << group << keycode << modifiers << keys;
    };
    row("plain letter", "us", Qt::Key_A, 0, KeyA, 0, {});
    row("Ctrl+V", "us", Qt::CTRL | Qt::Key_V, 0, KeyV, Control, {KeyCtrl});
    row("Shift+A: a capital", "us", Qt::SHIFT | Qt::Key_A, 0, KeyA, Shift, {KeyShift});
    // On us, ! is the Shift level of the 1 key, so the stroke takes Shift from that level even
    // though the combination names none.
    row("! takes the Shift of its level", "us", Qt::Key_Exclam, 0, Key1, Shift, {KeyShift});
    // Shift named in the combination and Shift needed by the level merge into one Shift key, not
    // two.
    row("Shift+! holds Shift once", "us", Qt::SHIFT | Qt::Key_Exclam, 0, Key1, Shift, {KeyShift});
    row("Ctrl+Shift+Tab", "us", Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, 0, KeyTab, Control | Shift,
        {KeyCtrl, KeyShift});
    // The key to hold is KeyLevel3 (92), not AltGr's 108, though both set Mod5.
    row("de @ takes AltGr", "de", Qt::Key_At, 0, KeyQ, Mod5, {KeyLevel3});
    // The modifier named in the combination comes before the key that the level needs.
    row("de Ctrl+@: the named one first", "de", Qt::CTRL | Qt::Key_At, 0, KeyQ, Control | Mod5,
        {KeyCtrl, KeyLevel3});
    row("us,ru Russian chosen: Ctrl+V on the v key", "us,ru", Qt::CTRL | Qt::Key_V, 1, KeyV,
        Control, {KeyCtrl});
    // Nothing on us types é, and a Qt key with no keysym cannot be sent either, even with Ctrl.
    row("us has no é", "us", Qt::Key_Eacute, 0, -1, 0, {});
    row("a key without a keysym", "us", Qt::CTRL | Qt::Key_VolumeUp, 0, -1, 0, {});
    // Meta is sent as the Super key 133 with Mod4.
    row("Meta+V holds Super", "us", Qt::META | Qt::Key_V, 0, KeyV, Mod4, {KeySuper});
}

void TestXkbKeymap::keystroke()
{
    QFETCH(QByteArray, layout);
    QFETCH(QKeyCombination, key);
    QFETCH(quint32, group);
    QFETCH(int, keycode);
    QFETCH(int, modifiers);
    QFETCH(std::vector<quint8>, modifierKeys);
    const auto keymap = keymapOf(layout);
    QVERIFY(keymap->keymap());
    const std::optional<XkbKeymap::Keystroke> stroke = keymap->keystroke(key, group);
    if (keycode < 0) {
        QVERIFY(!stroke);
        return;
    }
    QVERIFY(stroke);
    QCOMPARE(int(stroke->keycode), keycode);
    QCOMPARE(int(stroke->modifiers), modifiers);
    QCOMPARE(stroke->modifierKeys, modifierKeys);
}

// An XkbKeymap built on null gives the empty answer to each query checked here: no key, no key
// codes, no modifiers and mask 0.
void TestXkbKeymap::noKeymap()
{
    const XkbKeymap none(nullptr);
    QVERIFY(!none.typing(0x76, 0));
    QVERIFY(none.keycodesOf(0x6e).empty());
    QVERIFY(!none.qtModifiers(Qt::ControlModifier));
    QCOMPARE(int(none.modifierMask(Keysym::Alt_L)), 0);
}

QTEST_GUILESS_MAIN(TestXkbKeymap)
#include "tst_xkbkeymap.moc"
