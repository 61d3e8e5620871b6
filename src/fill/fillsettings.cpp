// SPDX-License-Identifier: MIT
#include "fill/fillsettings.h"

#include "platform/conversions.h"
#include "platform/logging.h"

// rows() compares against these defaults to decide whether a key is written.
const QString FillSettings::DefaultNextFieldKey = QStringLiteral("Ctrl+Alt+N");
const QString FillSettings::DefaultBackKey = QStringLiteral("Ctrl+Alt+B");
const QString FillSettings::DefaultRestartKey = QStringLiteral("Ctrl+Alt+R");

namespace {

const QByteArray SectionFill = QByteArrayLiteral("Fill");
const QByteArray SectionOrders = QByteArrayLiteral("Fill Orders");
const QByteArray SectionPasteKeys = QByteArrayLiteral("Paste Keys");
const QByteArray SectionPadFile = QByteArrayLiteral("PAD File");
const QByteArray KeyPasteOnClick = QByteArrayLiteral("PasteOnClick");
const QByteArray KeyTabAfterPaste = QByteArrayLiteral("TabAfterPaste");
const QByteArray KeyCopyDecoded = QByteArrayLiteral("CopyDecoded");
const QByteArray KeyFieldKeys = QByteArrayLiteral("FieldKeys");
const QByteArray KeyReplaceText = QByteArrayLiteral("ReplaceText");
const QByteArray KeyNextField = QByteArrayLiteral("NextFieldKey");
const QByteArray KeyBack = QByteArrayLiteral("BackKey");
const QByteArray KeyRestart = QByteArrayLiteral("RestartKey");
const QByteArray KeyActiveOrder = QByteArrayLiteral("ActiveOrder");
const QByteArray KeyLastLoaded = QByteArrayLiteral("LastLoaded");

// Long enough for any order of real forms and any file name; a longer value is cut.
constexpr int LongValue = 4096;

// The "Section/Key" form kept holds, for example "Fill/PasteOnClick".
QByteArray keptName(const QByteArray &section, const QByteArray &key)
{
    return section + '/' + key;
}

QByteArray boolText(bool value)
{
    return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

// A value that may start or end with blanks or quotes, which reading would drop: one pair of
// quotes around it keeps it whole.
QByteArray quoted(const QByteArray &value)
{
    // A value of "  a b " is written with its quotes, so its blanks survive being read back.
    return '"' + value + '"';
}

} // namespace

// Returns the first match, as a pointer into orders, which holds only until orders changes.
const FillOrder *FillSettings::order(const QString &name) const
{
    for (const FillOrder &o : orders) {
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    }
    return nullptr;
}

// A replaced order keeps its stored name's spelling and place, taking only the new steps. A new
// name is appended and taken out of deletedOrders, so the save writes its line rather than
// blanking it.
void FillSettings::saveOrder(const FillOrder &newOrder)
{
    for (FillOrder &o : orders) {
        if (o.name.compare(newOrder.name, Qt::CaseInsensitive) == 0) {
            o.steps = newOrder.steps;
            return;
        }
    }
    orders.append(newOrder);
    deletedOrders.removeIf(
        [&](const QString &n) { return n.compare(newOrder.name, Qt::CaseInsensitive) == 0; });
}

// The name goes into deletedOrders only when an order was really removed; activeOrder is cleared
// whenever it matches, even with nothing removed.
void FillSettings::deleteOrder(const QString &name)
{
    const qsizetype removed = orders.removeIf(
        [&](const FillOrder &o) { return o.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (removed > 0)
        deletedOrders.append(name);
    if (activeOrder.compare(name, Qt::CaseInsensitive) == 0)
        activeOrder.clear();
}

FillSettings FillSettings::read(const QString &iniPath)
{
    // Reads through the system profile, listing keys with profileSectionKeys.
    return read(iniPath, Settings::ProfileAccess::system(), profileSectionKeys);
}

FillSettings FillSettings::read(
    const QString &iniPath, const Settings::ProfileAccess &profile,
    const std::function<QList<QByteArray>(const QByteArray &, const QString &)> &keys)
{
    FillSettings s;
    // A missing key reads as this marker, which no stored value can be (a value never
    // holds a line break).
    const QByteArray missing = QByteArrayLiteral("\n");
    // Every key found, even one whose value is then rejected, goes into kept, so each later save
    // writes it again.
    const auto value = [&](const QByteArray &section, const QByteArray &key) {
        QByteArray v = profile.read(section, key, missing, LongValue, iniPath);
        if (v == missing)
            return std::optional<QByteArray>();
        s.kept.insert(keptName(section, key));
        return std::optional<QByteArray>(v);
    };
    // Text that is neither True nor False leaves the default in target and logs a warning.
    const auto boolean = [&](const QByteArray &key, bool &target) {
        if (const std::optional<QByteArray> v = value(SectionFill, key)) {
            if (const std::optional<bool> b = BoolFromText(*v))
                target = *b;
            else
                qCWarning(lcSettings).noquote() << "[Fill]" << key << "is not True or False:" << *v;
        }
    };
    const auto text = [&](const QByteArray &section, const QByteArray &key, QString &target) {
        if (const std::optional<QByteArray> v = value(section, key))
            target = QString::fromUtf8(*v);
    };
    boolean(KeyPasteOnClick, s.pasteOnClick);
    boolean(KeyTabAfterPaste, s.tabAfterPaste);
    boolean(KeyCopyDecoded, s.copyDecoded);
    boolean(KeyFieldKeys, s.fieldKeys);
    boolean(KeyReplaceText, s.replaceText);
    text(SectionFill, KeyNextField, s.nextFieldKey);
    text(SectionFill, KeyBack, s.backKey);
    text(SectionFill, KeyRestart, s.restartKey);
    text(SectionFill, KeyActiveOrder, s.activeOrder);
    if (const std::optional<QByteArray> v = value(SectionPadFile, KeyLastLoaded))
        s.lastPadFile = *v;

    // Every key of [Fill Orders] is an order's name, taken as UTF-8; its line is read with an
    // empty default, which parses to no steps.
    for (const QByteArray &key : keys(SectionOrders, iniPath)) {
        const QString name = QString::fromUtf8(key);
        const QByteArray line = profile.read(SectionOrders, key, QByteArray(), LongValue, iniPath);
        QStringList ignored;
        const QList<int> steps = FillOrder::parseSteps(line, &ignored);
        for (const QString &entry : ignored)
            qCWarning(lcSettings).noquote()
                << "[Fill Orders]" << name << "- ignored an entry that names no button:"
                << (entry.isEmpty() ? QStringLiteral("(empty)") : entry);
        // An order with no step left, from an empty line or only unknown entries, is neither added
        // to orders nor marked deleted.
        if (steps.isEmpty()) {
            qCWarning(lcSettings).noquote() << "[Fill Orders]" << name << "has no step; ignored";
            continue;
        }
        s.orders.append(FillOrder{name, steps});
    }
    // The stored name's spelling replaces the one read, so "example site" becomes "Example Site";
    // a name that matches no order is cleared.
    if (!s.activeOrder.isEmpty()) {
        if (const FillOrder *o = s.order(s.activeOrder)) {
            s.activeOrder = o->name;
        } else {
            qCWarning(lcSettings).noquote()
                << "[Fill] ActiveOrder names no stored order:" << s.activeOrder;
            s.activeOrder.clear();
        }
    }

    // Each key of [Paste Keys] is taken with its value as it stands; rows() never writes this
    // section.
    for (const QByteArray &key : keys(SectionPasteKeys, iniPath)) {
        const QByteArray v = profile.read(SectionPasteKeys, key, QByteArray(), LongValue, iniPath);
        s.pasteKeys.append({QString::fromUtf8(key), QString::fromUtf8(v)});
    }
    return s;
}

// A value that differs from its default adds its key to kept, and any kept key is written even at
// its default. A user who turns PasteOnClick on and later off gets "PasteOnClick=False" at that
// save and at every later one.
QList<ProfileValue> FillSettings::rows()
{
    QList<ProfileValue> out;
    const auto add = [&](const QByteArray &section, const QByteArray &key, const QByteArray &v,
                         bool isDefault) {
        const QByteArray name = keptName(section, key);
        if (!isDefault)
            kept.insert(name);
        if (kept.contains(name))
            out.append({section, key, v});
    };
    // Every Boolean defaults to false, so it counts as default exactly when it is false.
    add(SectionFill, KeyPasteOnClick, boolText(pasteOnClick), !pasteOnClick);
    add(SectionFill, KeyTabAfterPaste, boolText(tabAfterPaste), !tabAfterPaste);
    add(SectionFill, KeyCopyDecoded, boolText(copyDecoded), !copyDecoded);
    add(SectionFill, KeyFieldKeys, boolText(fieldKeys), !fieldKeys);
    add(SectionFill, KeyReplaceText, boolText(replaceText), !replaceText);
    add(SectionFill, KeyNextField, nextFieldKey.toUtf8(), nextFieldKey == DefaultNextFieldKey);
    add(SectionFill, KeyBack, backKey.toUtf8(), backKey == DefaultBackKey);
    add(SectionFill, KeyRestart, restartKey.toUtf8(), restartKey == DefaultRestartKey);
    add(SectionFill, KeyActiveOrder, activeOrder.toUtf8(), activeOrder.isEmpty());
    // Every stored order is written at each save, whatever kept holds.
    for (const FillOrder &o : orders)
        out.append({SectionOrders, o.name.toUtf8(), FillOrder::stepsText(o.steps)});
    // Each deleted name is written with an empty value and the last field set to true.
    for (const QString &name : deletedOrders)
        out.append({SectionOrders, name.toUtf8(), QByteArray(), true});
    // A name that cannot be one line of the file is not remembered.
    const bool storable = !lastPadFile.contains('\n') && !lastPadFile.contains('\r');
    if (storable)
        add(SectionPadFile, KeyLastLoaded, quoted(lastPadFile), lastPadFile.isEmpty());
    return out;
}
