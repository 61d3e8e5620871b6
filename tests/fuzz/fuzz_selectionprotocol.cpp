// SPDX-License-Identifier: MIT
// The steps of a clipboard read that need no connection, fed what an owner might send:
// - the target chosen from any TARGETS answer is the best text target offered, or none;
// - bytes of any text target decode without fault, and UTF-8 and Latin-1 keep what they can;
// - an INCR text put together from any pieces, with any announced size and limit, is the
//   pieces in order when it ends, and is given up exactly when it would pass the limit;
// - the no-progress deadline never tells the reader to wake before it has passed.
#include "platform/x11/selectionprotocol.h"

#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace SelectionProtocol;

using FuzzCheck::check;

namespace {

void targetChoice(FuzzedDataProvider &in)
{
    // Small atom numbers, so that the offered list meets the text atoms often.
    const auto atom = [&in] { return in.ConsumeIntegralInRange<uint32_t>(0, 12); };
    const TextAtoms atoms{atom(), atom(), atom()};
    std::vector<uint32_t> offered(in.ConsumeIntegralInRange<size_t>(0, 64));
    for (uint32_t &a : offered)
        a = atom();

    const auto offers = [&](uint32_t a) {
        return a != 0 && std::find(offered.begin(), offered.end(), a) != offered.end();
    };
    const TextTarget chosen = chooseTextTarget(offered, atoms);
    TextTarget best = TextTarget::None;
    if (offers(atoms.utf8String))
        best = TextTarget::Utf8String;
    else if (offers(atoms.textPlainUtf8))
        best = TextTarget::TextPlainUtf8;
    else if (offers(atoms.string))
        best = TextTarget::String;
    check(chosen == best);
    // The atom asked for is one the owner offered.
    check(chosen == TextTarget::None || offers(targetAtom(chosen, atoms)));
}

void decoding(FuzzedDataProvider &in)
{
    const std::string bytes = in.ConsumeRandomLengthString(512);
    const auto size = qsizetype(bytes.size());
    const QString latin1 = decodeText(bytes.data(), size, TextTarget::String);
    check(latin1.size() == size && latin1.toLatin1() == QByteArray(bytes.data(), size));
    for (const TextTarget target : {TextTarget::Utf8String, TextTarget::TextPlainUtf8}) {
        const QString text = decodeText(bytes.data(), size, target);
        if (QByteArrayView(bytes.data(), size).isValidUtf8())
            check(text.toUtf8() == QByteArray(bytes.data(), size));
        else
            check(text.contains(QChar::ReplacementCharacter));
    }
    check(decodeText(bytes.data(), size, TextTarget::None).isEmpty());
}

void incr(FuzzedDataProvider &in)
{
    const TextTarget target = in.PickValueInArray(
        {TextTarget::Utf8String, TextTarget::TextPlainUtf8, TextTarget::String});
    const auto limit = in.ConsumeIntegralInRange<qsizetype>(0, 4096);
    IncrAssembly assembly(target, limit);
    QByteArray sent;
    while (in.remaining_bytes() > 0) {
        const std::string piece = in.ConsumeRandomLengthString(256);
        const auto size = qsizetype(piece.size());
        const IncrAssembly::Step step = assembly.append(piece.data(), size);
        if (size == 0) {
            check(step == IncrAssembly::Step::Done);
            // What comes after the end changes nothing.
            check(assembly.append("x", 1) == IncrAssembly::Step::Done);
            check(assembly.bytes() == sent.size());
            // Decoded a piece at a time, the text is what decoding it whole gives, however
            // the pieces cut it, malformed UTF-8 and byte order marks included.
            check(assembly.takeText() == decodeText(sent.constData(), sent.size(), target));
            return;
        }
        if (sent.size() + size > limit) {
            check(step == IncrAssembly::Step::TooLarge);
            return;
        }
        check(step == IncrAssembly::Step::More);
        sent.append(piece.data(), size);
    }
}

void deadline(FuzzedDataProvider &in)
{
    using std::chrono::microseconds;
    Deadline d(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 5000)));
    const auto at = [](int64_t us) { return Deadline::Clock::time_point(microseconds(us)); };
    const int64_t start = in.ConsumeIntegralInRange<int64_t>(0, int64_t(1) << 40);
    check(d.waitMs(at(start)) == -1 && !d.expired(at(start)));
    d.progress(at(start));
    for (int i = 0; i < 4 && in.remaining_bytes() > 0; ++i) {
        const int64_t now = start + in.ConsumeIntegralInRange<int64_t>(0, 10'000'000);
        const int wait = d.waitMs(at(now));
        check(wait >= 0);
        check((wait == 0) == d.expired(at(now)));
        // Waking after the wait, the deadline has passed: never a wake-up too early.
        if (wait > 0)
            check(d.expired(at(now) + std::chrono::milliseconds(wait)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        targetChoice(in);
        break;
    case 1:
        decoding(in);
        break;
    case 2:
        incr(in);
        break;
    default:
        deadline(in);
        break;
    }
    return 0;
}
